// The floor of the start-up figures: a bare Qt Quick window of the size of
// the app's window it is set against (the sign-in window's 750 x 600 unless
// --size=WIDTHxHEIGHT names another, e.g. the main window's 1000 x 760), in
// the same style (Material) and with the same default fonts,
// holding one line of text and one button — no code of the app. It prints
// "first frame" when its first frame is on screen, as the app does, and then
// idles until it is ended, so the start-up benchmark launches and measures
// both the same way.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char **argv)
{
    // The app makes a widgets application too (for the tray menu).
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    int width = 750;
    int height = 600;
    for (const QString &arg : app.arguments().mid(1)) {
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^--size=(\\d+)x(\\d+)$")).match(arg);
        if (!size.hasMatch()) {
            std::fprintf(stderr, "unknown argument: %s\n", qPrintable(arg));
            return 2;
        }
        width = size.captured(1).toInt();
        height = size.captured(2).toInt();
    }
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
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
