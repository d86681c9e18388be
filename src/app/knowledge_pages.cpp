/*
 * Registers an opener under the name "knowledge" that shows the knowledge centre's QML view
 * through showExtend, as a coroutine nobody awaits.
 */
#include "app/knowledge_pages.h"

#include "foundation/async.h"
#include "pagekit/panelkit/page_openers.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace {

constexpr double kKnowledgeCenterSheetWidth = 450;

QCoro::Task<> showKnowledgeCenter(QPointer<QObject> context)
{
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Knowledge/KnowledgeSheet.qml")), {{QStringLiteral("kind"), QStringLiteral("center")}});
    ExtendProps props;
    props.maxWidth = kKnowledgeCenterSheetWidth;
    // The QPointer reads null once the context object is destroyed, so no dangling pointer is
    // passed here.
    co_await showExtend(context.data(), std::move(view), props);
}

} // namespace

void installKnowledgePages(AppContext &)
{
    PageOpeners::registerOpener(QStringLiteral("knowledge"), [](QObject *context) {
        fireAndForget(showKnowledgeCenter(QPointer<QObject>(context)), QStringLiteral("knowledge centre"));
    });
}
