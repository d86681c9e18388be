#pragma once
// The icon of the application that owns a connection: the desktop's icon of
// that name when its icon theme has one, else the name's monogram (the first
// letter of its last part: "com.example.Browser" -> "B", "/usr/bin/curl" -> "C").

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PackageIconSource : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString packageName READ packageName WRITE setPackageName NOTIFY changed)
    Q_PROPERTY(bool themed READ themed NOTIFY changed)
    Q_PROPERTY(QString monogram READ monogram NOTIFY changed)
public:
    explicit PackageIconSource(QQuickItem *parent = nullptr);

    // The monogram of a package or process name; "" for a name without letters or digits.
    static QString monogramOf(const QString &packageName);
    // The name the icon theme is asked for: the last part, lower-cased.
    static QString themeNameOf(const QString &packageName);

    QString packageName() const { return m_packageName; }
    void setPackageName(const QString &name);
    bool themed() const { return m_themed; }
    QString monogram() const { return monogramOf(m_packageName); }

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString m_packageName;
    bool m_themed = false;
};
