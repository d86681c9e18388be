#pragma once
// The daily check-in dialog's state: not started, running (both buttons
// disabled), done (the success banner, "Close" alone) or failed (the error
// banner, kept while the next attempt runs). Only a success stores today's
// local date ("yyyy-MM-dd") under the key the dialog was opened with; an
// answer that arrives after the dialog closed is dropped, date included.

#include "pagekit/panelkit/panel_view_model.h"

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CheckinModel : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString prefsKey READ prefsKey WRITE setPrefsKey NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY stateChanged)
public:
    // Stores a text under a key; a failure is ignored.
    using DateWriter = std::function<void(const QString &key, const QString &value)>;
    static void setDefaultDateWriter(DateWriter writer);

    explicit CheckinModel(QObject *parent = nullptr);
    // api: null takes the run's panelApi(); writer: empty takes the default.
    CheckinModel(PanelApi *api, DateWriter writer, QObject *parent = nullptr);
    ~CheckinModel() override;

    QString prefsKey() const { return m_prefsKey; }
    void setPrefsKey(const QString &key);
    bool loading() const { return m_loading; }
    bool done() const { return m_done; }
    bool hasResult() const { return m_result.has_value(); }
    QString resultText() const { return m_result.value_or(QString()); }

    // "Check In Now": nothing while a request runs or once done.
    Q_INVOKABLE void checkIn();
    // The dialog closed ("Later" or "Close"): later answers change nothing.
    Q_INVOKABLE void dispose() { detach(); }

    QCoro::Task<> runCheckIn();

    // Today's local date as "yyyy-MM-dd" by Clock::instance().
    static QString todayText();

private:
    DateWriter m_writer;
    QString m_prefsKey;
    std::optional<QString> m_result;
    bool m_loading = false;
    bool m_done = false;
};

// Shows the check-in dialog over the root navigator (a tap on the barrier
// does not close it); completes when the dialog closes.
QCoro::Task<> showCheckinDialog(QString prefsKey, QObject *context = nullptr);
