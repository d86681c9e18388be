// Entry point of the desktop client.
#include "app/bootstrap.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    if (!bootstrap.init(engine))
        return app.exec();
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow { width: 960; height: 640; visible: false; title: "Dravik"
  Label { anchors.centerIn: parent; text: "Dravik" } }
)"));
    if (engine.rootObjects().isEmpty())
        return 1;
    bootstrap.attach(engine);
    QString screenshot;
    for (const QString &arg : app.arguments())
        if (arg.startsWith(QLatin1String("--screenshot=")))
            screenshot = arg.mid(13);
    if (!screenshot.isEmpty()) {
        auto window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QTimer::singleShot(1500, &app, [window, screenshot]() {
            window->grabWindow().save(screenshot);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
