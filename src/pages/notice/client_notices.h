#pragma once
// The notices meant for this client, newest first, as one asynchronous value
// (loading, data or error) that the dashboard's pop-up and notice bar read
// and the notice centre refreshes. Built on first read; rebuilt after a
// sign-in (invalidate); emptied by the local sign-out (clear).

#include "foundation/json.h"
#include "pagekit/panelkit/panel_api.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>

struct ClientNoticesValue {
    enum State { Loading, Data, Error };
    State state = Loading;
    QList<Json> data;
    // The failure as the panel client threw it, and its text.
    std::exception_ptr error;
    QString errorText;
    bool operator==(const ClientNoticesValue &other) const
    {
        return state == other.state && data == other.data && error == other.error && errorText == other.errorText;
    }
};

class ClientNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    // api: null takes the run's panelApi() at each fetch.
    explicit ClientNotices(PanelApi *api = nullptr, QObject *parent = nullptr);
    ~ClientNotices() override;

    // The run's instance (the composition root installs it); null before.
    static ClientNotices *instance();
    static void setInstance(ClientNotices *notices);

    // The current value; the first read starts the first build.
    const ClientNoticesValue &value();
    // The value without starting anything.
    const ClientNoticesValue &peek() const { return m_value; }
    bool loading() const { return m_value.state == ClientNoticesValue::Loading; }
    bool hasError() const { return m_value.state == ClientNoticesValue::Error; }
    int count() const { return int(m_value.data.size()); }

    // Without a session token: an empty list, no request. Otherwise the
    // panel client's (cached) notices through the client filter; a failure
    // that shows a lost session gives an empty list, any other the error.
    QCoro::Task<> build();
    // Without a session token: clear. Otherwise loading, then a forced fetch
    // through the client filter: the list or the error (a lost session
    // included). Never throws.
    QCoro::Task<> refresh();
    // An empty list at once.
    void clear();
    // After a sign-in: loading, then a new build once the value was read.
    void invalidate();

    // Waits while the value is loading (the first read starts the build);
    // the list, or throws the failure.
    QCoro::Task<QList<Json>> current();

signals:
    void changed();

private:
    void set(ClientNoticesValue value);
    PanelApi *api() const;

    PanelApi *m_api;
    ClientNoticesValue m_value;
    bool m_read = false;
    // The value is the empty list of a build without a session token.
    bool m_signedOutValue = false;
};
