/*
 * Masks each credential as three asterisks, so the text reveals only their number.
 */
#include "models/core_messages.h"

QString SecretTextListCodec::text(const QStringList &v)
{
    QStringList hidden;
    for (qsizetype i = 0; i < v.size(); ++i)
        hidden << QStringLiteral("***");
    return QLatin1Char('[') + hidden.join(QStringLiteral(", ")) + QLatin1Char(']');
}
