/*
 * Joins an error and its stack trace under two fixed headings and copies the text, doing nothing
 * when there is no clipboard.
 */
#include "manager/init_error_details.h"

#include <QClipboard>
#include <QGuiApplication>

QString InitErrorDetails::copyText(const QString &error, const QString &stack)
{
    return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") + stack;
}

void InitErrorDetails::copy(const QString &error, const QString &stack) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(copyText(error, stack));
}
