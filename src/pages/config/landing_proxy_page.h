#pragma once
// The landing (chain) proxies page and its edit form. The page works on its
// own copy of the store, writes the whole store after every change and sets
// the current profile up again after enabling, disabling or deleting the
// active entry (the button stays busy until that setup ends).

#include "common/landing_proxy_store.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct LandingSeams {
    std::function<std::shared_ptr<LandingProxyRepository>()> repository;
    // The setup of the current profile, forced and silent.
    std::function<QCoro::Task<>()> applyProfile;
    // The delete question; true only on "Delete".
    std::function<QCoro::Task<bool>(QString message)> confirmDelete;
    std::function<qint64()> nowMs;

    // Secure preferences, the kit's dialogs, no setup.
    static LandingSeams defaults();
    static void setDefault(LandingSeams seams);
    static LandingSeams current();
};

namespace LandingRules {
// The card's title: the label, or ip:port.
QString title(const LandingProxyData &item);
// "SOCKS5 · 1.2.3.4:1080 · Requires auth".
QString subtitle(const LandingProxyData &item);
// Form checks: "" when fine.
QString serverError(const QString &text);
QString portError(const QString &text);
QVariantMap toMap(const LandingProxyData &item);
LandingProxyData fromMap(const QVariantMap &map);
} // namespace LandingRules

class LandingProxyPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{id, title, subtitle, active, ...entry}] in stored order.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The entry whose enable or disable is running, "" for none.
    Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
    // A note on what was read: stored entries that could not be used.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
public:
    explicit LandingProxyPage(QObject *parent = nullptr);
    LandingProxyPage(LandingSeams seams, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QVariantList items() const;
    bool empty() const { return m_store.items.isEmpty(); }
    QString busyId() const { return m_busyId; }
    QString notice() const { return m_notice; }
    const LandingProxyStore &store() const { return m_store; }

    Q_INVOKABLE void load();
    // Enable or disable; the setup follows.
    Q_INVOKABLE void activate(const QString &id);
    // The edit page's result: appended when new, else the entry of that id.
    Q_INVOKABLE void put(const QVariantMap &entry);
    // Asks, then deletes.
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE QVariantMap entry(const QString &id) const;

    QCoro::Task<> activateTask(QString id);
    QCoro::Task<> removeTask(QString id);

signals:
    void changed();

private:
    bool write();

    LandingSeams m_seams;
    std::shared_ptr<LandingProxyRepository> m_repository;
    LandingProxyStore m_store;
    bool m_loading = true;
    QString m_busyId;
    QString m_notice;
};

// The edit page's form.
class LandingProxyForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap initial READ initial NOTIFY changed)
public:
    explicit LandingProxyForm(QObject *parent = nullptr);

    bool editing() const { return m_edited.has_value(); }
    QString title() const;
    QVariantMap initial() const;

    // An empty map: a new entry.
    Q_INVOKABLE void init(const QVariantMap &entry);
    Q_INVOKABLE QString serverError(const QString &text) const { return LandingRules::serverError(text); }
    Q_INVOKABLE QString portError(const QString &text) const { return LandingRules::portError(text); }
    // The finished entry (fields trimmed), or an empty map while a check fails.
    Q_INVOKABLE QVariantMap submit(const QString &label, const QString &protocol, const QString &server, const QString &port,
                                   const QString &username, const QString &password) const;

signals:
    void changed();

private:
    std::optional<LandingProxyData> m_edited;
};
