/*
 * Runs one captcha fetch at a time, stores the resulting picture and id, and reports each outcome
 * through whichever callbacks the load sets.
 */
#include "pages/login/image_captcha.h"

QCoro::Task<> loadImageCaptcha(ImageCaptcha *captcha, ImageCaptchaLoad load)
{
    if (captcha->loading)
        co_return;
    captcha->loading = true;
    if (load.changed)
        load.changed();
    std::exception_ptr failure;
    std::optional<CaptchaResult> result;
    try {
        result = co_await load.fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    // Returns before any access to captcha, which may no longer exist; loading therefore stays
    // true on this path.
    if (load.alive && !load.alive())
        co_return;
    captcha->loading = false;
    if (failure) {
        if (!load.keepOnFailure) {
            captcha->id.reset();
            captcha->image.reset();
        }
        if (load.failed)
            load.failed(failure);
    } else {
        captcha->id = result->id;
        captcha->image = result->imageBytes;
        if (load.loaded)
            load.loaded();
    }
    if (load.changed)
        load.changed();
}
