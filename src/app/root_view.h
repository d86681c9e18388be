#pragma once
// Which QML root the application loads. The one place to change when the
// shell's root view replaces the gallery.

#include <QUrl>

class QQmlApplicationEngine;
struct ViewOptions;

// Loads the root view (its window created hidden) with the view options as
// its initial properties; false when nothing could be loaded.
bool loadRootView(QQmlApplicationEngine &engine, const ViewOptions &options);
