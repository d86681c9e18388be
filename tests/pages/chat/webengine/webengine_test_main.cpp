// Entry point of the web view tests: set up before the application object as
// the app does; the web engine (with the chats' resource scheme) loads with
// the first web view, through the gate.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "pagekit/webgate/web_gate.h"

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ChatPlugin)

// The web engine library frees some of its own objects with a smaller size
// than they were made with. In the sanitizer build only that check is off
// here, as a default the ASAN_OPTIONS of the run add to.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {
bool mappedAtStart = true;
} // namespace

bool webEngineMappedAtStart() { return mappedAtStart; }

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    webgate::prepareApplication();
    QGuiApplication app(argc, argv);
    mappedAtStart = webgate::engineMapped();
    return RUN_ALL_TESTS();
}
