#pragma once
// The image captcha of the sign-in, registration and reset pages: the
// panel's picture and its id, fetched one at a time. Each page keeps one
// ImageCaptcha and loads it through loadImageCaptcha, telling it what to do
// with the outcome.

#include "common/panel/ppanel_http.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

struct ImageCaptcha {
    std::optional<QString> id;
    std::optional<QByteArray> image;
    bool loading = false;

    bool hasId() const { return id && !id->isEmpty(); }
};

struct ImageCaptchaLoad {
    // The page is still shown; once false, nothing is touched any more.
    std::function<bool()> alive;
    std::function<QCoro::Task<CaptchaResult>()> fetch;
    // A failed fetch keeps the previous picture and id (else both are dropped).
    bool keepOnFailure = false;
    // The loading flag or the picture changed.
    std::function<void()> changed;
    // A new picture arrived (the typed code no longer matches it).
    std::function<void()> loaded;
    std::function<void(std::exception_ptr)> failed;
};

// Does nothing while a fetch of the same captcha runs. The captcha must live
// as long as alive() is true.
QCoro::Task<> loadImageCaptcha(ImageCaptcha *captcha, ImageCaptchaLoad load);
