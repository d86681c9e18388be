#pragma once
// Helpers of the record tests: log capture and a fake settings cipher.

#include "log_capture.h"
#include "models/props.h"

#include <QStringList>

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
