#include "app/root_view.h"

#include "app/bootstrap.h"
#include "app/shell_root.h"
#include "enums/enums.h"
#include "widgets/view_options.h"

#include <QQmlApplicationEngine>

RootView::RootView() = default;
RootView::RootView(RootView &&) noexcept = default;
RootView &RootView::operator=(RootView &&) noexcept = default;
RootView::~RootView() = default;

bool isGalleryPage(const QString &page)
{
    return !page.isEmpty() && !enumFromWire<PageLabel>(page) && page != QLatin1String("home");
}

RootView loadRootView(QQmlApplicationEngine &engine, Bootstrap &bootstrap, Theme *theme, const ViewOptions &options)
{
    RootView view;
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
                                 {QStringLiteral("pageLabel"), options.page}});
    if (isGalleryPage(options.page)) {
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/GalleryWindow.qml")));
        engine.setInitialProperties({});
        view.m_loaded = engine.rootObjects().size() > before;
        if (view.m_loaded)
            bootstrap.attach(engine);
        return view;
    }
    AppContext &context = bootstrap.context();
    view.m_shell = std::make_unique<ShellRoot>(context, theme, options, ShellSources{});
    view.m_loaded = view.m_shell->load(engine);
    engine.setInitialProperties({});
    if (!view.m_loaded) {
        view.m_shell.reset();
        return view;
    }
    QQmlApplicationEngine *enginePtr = &engine;
    Bootstrap *boot = &bootstrap;
    view.m_shell->start([boot, enginePtr]() { boot->attach(*enginePtr); });
    return view;
}
