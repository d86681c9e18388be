/*
 * Hands out one QmlTexts, parented to the application and kept out of the JavaScript engine's
 * ownership.
 */
#include "widgets/qml_types.h"

#include <QCoreApplication>
#include <QJSEngine>

QmlTexts *L10nForeign::create(QQmlEngine *, QJSEngine *)
{
    static QmlTexts *texts = new QmlTexts(QCoreApplication::instance());
    QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
    return texts;
}
