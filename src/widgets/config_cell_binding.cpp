/*
 * Passes a row's edits on to the writer, normalising text on the way if asked to, and uses the
 * same normalisation for the emptiness check.
 */
#include "widgets/config_cell_binding.h"

#include "l10n/l10n.h"

ConfigCellBinding::ConfigCellBinding(Reader reader, Writer writer, QObject *parent)
    : QObject(parent), m_reader(std::move(reader)), m_writer(std::move(writer))
{
}

void ConfigCellBinding::write(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    // Only a value whose exact type is QString is normalised; a number or a list reaches the
    // writer as it came.
    if (value.metaType() == QMetaType::fromType<QString>() && m_normalise) {
        m_writer(QVariant(normalise(value.toString())));
        return;
    }
    m_writer(value);
}

QString ConfigCellBinding::normalise(const QString &text) const
{
    if (!m_normalise)
        return text;
    return m_normalise(text).value_or(text);
}

QString ConfigCellBinding::emptyError(const QString &text, const QString &title) const
{
    return normalise(text).isEmpty() ? appLocalizations().emptyTip(title) : QString();
}
