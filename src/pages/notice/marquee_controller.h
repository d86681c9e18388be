#pragma once
// The notice bar's rules: the newest client notice's content as one plain
// line, measured once per new text, and whether the line moves. It moves
// only while the dashboard is active (focused window, dashboard page) and
// the application is active; it stops where it is otherwise and continues
// from there. The same text arriving again changes nothing; a new text is
// measured again and starts a new cycle (`cycle` counts them). Without
// text, or after a failed read, the bar takes no room.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ClientNotices;

class MarqueeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ClientNotices *notices READ notices WRITE setNotices NOTIFY noticesChanged)
    Q_PROPERTY(bool dashboardActive READ dashboardActive WRITE setDashboardActive NOTIFY playbackChanged)
    // Follows the application's state unless set.
    Q_PROPERTY(bool appActive READ appActive WRITE setAppActive NOTIFY playbackChanged)
    // The font the line is drawn in (measured with it).
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY textChanged)
    // The measured width of the text plus the gap of 48.
    Q_PROPERTY(double textWidth READ textWidth NOTIFY cycleChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY cycleChanged)
    Q_PROPERTY(bool hasAnimation READ hasAnimation NOTIFY cycleChanged)
    Q_PROPERTY(int cycle READ cycle NOTIFY cycleChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
public:
    explicit MarqueeController(QObject *parent = nullptr);
    ~MarqueeController() override;

    ClientNotices *notices() const { return m_notices; }
    void setNotices(ClientNotices *notices);
    bool dashboardActive() const { return m_dashboardActive; }
    void setDashboardActive(bool active);
    bool appActive() const { return m_appActive; }
    void setAppActive(bool active);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);

    QString text() const { return m_text.value_or(QString()); }
    bool shown() const { return !m_loading && m_text.has_value(); }
    double textWidth() const { return m_textWidth; }
    int durationMs() const { return m_durationMs; }
    bool hasAnimation() const { return m_hasAnimation; }
    int cycle() const { return m_cycle; }
    bool playing() const { return m_hasAnimation && m_text && m_dashboardActive && m_appActive; }

    // What the notices cell gives: a list (newest first) or a failure.
    void applyContents(const QList<QString> &contents);
    void applyError();

signals:
    void noticesChanged();
    void fontChanged();
    void textChanged();
    void cycleChanged();
    void playbackChanged();

private:
    void readNotices();
    void measure();

    QPointer<ClientNotices> m_notices;
    QMetaObject::Connection m_watch;
    QMetaObject::Connection m_appWatch;
    bool m_dashboardActive = false;
    bool m_appActive = true;
    QFont m_font;
    std::optional<QString> m_text;
    bool m_loading = true;
    double m_textWidth = 800;
    int m_durationMs = 0;
    bool m_hasAnimation = false;
    int m_cycle = 0;
};
