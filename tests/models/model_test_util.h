#pragma once
// Helpers of the record tests: log capture and a fake settings cipher.

#include "support/log_capture.h"
#include "foundation/logging.h"
#include "models/props.h"

#include <QCoreApplication>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

#include <utility>


// A reversible stand-in for the stored-secrets cipher: "enc1:!" + the text
// reversed; an "enc1:" text without the "!" cannot be decrypted.
class FakeSettingsCipher {
public:
    FakeSettingsCipher()
    {
        setSettingsSecretCipher({
            [](const QString &plain) { return QStringLiteral("enc1:!") + reversed(plain); },
            [](const QString &stored) -> std::optional<QString> {
                if (!stored.startsWith(QStringLiteral("enc1:!")))
                    return std::nullopt;
                return reversed(stored.mid(6));
            },
        });
    }
    ~FakeSettingsCipher() { setSettingsSecretCipher({}); }
    static QString reversed(QString text)
    {
        std::reverse(text.begin(), text.end());
        return text;
    }
};

// Runs the event loop until the task ends; gives its value or rethrows its
// error (QCoro::waitFor of this version never ends when a task throws).
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> inner, std::optional<T> &out, std::exception_ptr &err, bool &finished) -> QCoro::Task<> {
        try {
            out.emplace(co_await std::move(inner));
        } catch (...) {
            err = std::current_exception();
        }
        finished = true;
    }(std::move(task), value, error, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
