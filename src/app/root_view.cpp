#include "app/root_view.h"

#include "widgets/view_options.h"

#include <QQmlApplicationEngine>

bool loadRootView(QQmlApplicationEngine &engine, const ViewOptions &options)
{
    const QUrl root(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/GalleryWindow.qml"));
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
                                 {QStringLiteral("pageLabel"), options.page}});
    engine.load(root);
    engine.setInitialProperties({});
    return engine.rootObjects().size() > before;
}
