// The floor of the start-up figures: a bare Qt Quick window of the app's
// default size, in the same style (Material) and with the same default fonts,
// holding one line of text and one button — no code of the app. It prints
// "first frame" when its first frame is on screen, as the app does, and then
// idles until it is ended, so the start-up benchmark launches and measures
// both the same way.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    // The app makes a widgets application too (for the tray menu).
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 750
    height: 600
    visible: true
    Column {
        anchors.centerIn: parent
        spacing: 16
        Label { text: "Welcome back" ; font.pixelSize: 22 }
        Button { text: "Sign in" }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QMetaObject::Connection *once = new QMetaObject::Connection;
    *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [once] {
        QObject::disconnect(*once);
        delete once;
        std::fprintf(stderr, "first frame\n");
        std::fflush(stderr);
    });
    return app.exec();
}
