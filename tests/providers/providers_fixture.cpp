/*
 * Implements a scripted save dialog: the constructor installs an inner picker as the process
 * picker, each save is recorded there before it is answered, and the destructor uninstalls it.
 */
#include "providers_fixture.h"

#include "foundation/utils.h"

namespace providers_test {

struct FakePicker::Impl final : Picker {
    QString saveDir;
    QString offeredName;
    QByteArray offeredBytes;
    int offers = 0;

    std::optional<PickedFile> pickerFile() override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) override
    {
        offeredName = fileName;
        offeredBytes = bytes;
        ++offers;
        // An empty folder plays the cancelled dialog; the offer is already counted by then.
        if (saveDir.isEmpty())
            return std::nullopt;
        return FileExt::safeWriteAsBytes(saveDir + QLatin1Char('/') + fileName, bytes);
    }
};

FakePicker::FakePicker(QString saveDir) : m_impl(std::make_unique<Impl>())
{
    m_impl->saveDir = std::move(saveDir);
    setPicker(m_impl.get());
}

// Uninstalls before m_impl is freed, because the picker was handed over as a raw pointer.
FakePicker::~FakePicker() { setPicker(nullptr); }

QString FakePicker::offeredName() const { return m_impl->offeredName; }
QByteArray FakePicker::offeredBytes() const { return m_impl->offeredBytes; }
int FakePicker::offers() const { return m_impl->offers; }

} // namespace providers_test
