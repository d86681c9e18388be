#pragma once
// The proxy selector card and sheet for QML: display-ready values computed
// by the rules of proxy_selector.h from one input snapshot, the tap decision
// (sheet or subscription alert), and the sheet's guarded actions with their
// message holder.

#include "foundation/async.h"
#include "models/runtime.h"
#include "models/view_state.h"
#include "providers/cell.h"
#include "providers/subscription_status.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/proxy_selector.h"
#include "pagekit/panelkit/app_seams.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

// What the card reads of the state cells.
struct ProxySelectorInputs {
    QStringList currentGroupNames;  // currentGroupsStateProvider, in order
    QList<Group> groups;            // groupsProvider
    StringMap selectedMap;          // the current profile's fixed choices
    bool subscriptionValid = false; // subscriptionStatusProvider
    std::optional<QString> statusMessage;
    bool hasSubscriptionProfile = false; // id 999999 with an address
    // delayProvider: "proxy\ntestUrl" to milliseconds.
    QHash<QString, int> delays;
    // The remote configuration's "Store" (none: no configuration, counts as 1).
    std::optional<qint64> store;
};

// The cells the card follows once bound (start-up fills them from the state
// container, the derived cells, the profile cells and the panel state).
struct ProxySelectorCells {
    std::shared_ptr<cells::Cell<GroupsState>> currentGroups;           // currentGroupsStateProvider
    std::shared_ptr<cells::Cell<cells::Shared<QList<Group>>>> groups;  // groupsProvider
    std::shared_ptr<cells::Cell<std::optional<Profile>>> currentProfile;
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus;
    std::shared_ptr<cells::Cell<cells::Shared<QList<Profile>>>> profiles; // profilesProvider
    // delayProvider(proxy, test URL or none).
    std::function<std::shared_ptr<cells::Cell<std::optional<int>>>(QString, std::optional<QString>)> delay;
    // "Store" of the held remote configuration (none: no configuration).
    std::function<std::optional<qint64>()> store;
};

class ProxySelectorCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    // The alert's display time (it is persistent: the bar's timer leaves it).
    static constexpr qint64 kAlertDurationMs = 3000;

private:
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool hasProxies READ hasProxies NOTIFY changed)
    Q_PROPERTY(QString groupName READ groupName NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool delayVisible READ delayVisible NOTIFY changed)
    Q_PROPERTY(QString delayText READ delayText NOTIFY changed)
    Q_PROPERTY(QColor delayColor READ delayColor NOTIFY changed)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)
    Q_PROPERTY(bool alertVisible READ alertVisible NOTIFY alertChanged)
    Q_PROPERTY(QColor alertColor READ alertColor CONSTANT)
    Q_PROPERTY(QColor alertTextColor READ alertTextColor CONSTANT)
public:
    explicit ProxySelectorCardModel(QObject *parent = nullptr);

    void setInputs(ProxySelectorInputs inputs);
    const ProxySelectorInputs &inputs() const { return m_inputs; }
    // Follows the cells: every change of one of them recomputes the card, and
    // the delay pill follows the delay cell of the current target.
    void bind(ProxySelectorCells cells);
    // The same inputs as a JS object (the gallery and the Quick tests):
    // currentGroups, groups [{name, type, now, testUrl, all: [names]}],
    // selected {group: name}, delays {"proxy\nurl": ms}, valid, message,
    // hasSubscriptionProfile, store.
    Q_INVOKABLE void setSnapshot(const QVariantMap &snapshot);

    double width() const { return m_width; }
    void setWidth(double width);
    bool compact() const { return proxy_selector::isCompact(m_width); }
    bool available() const { return m_available; }
    bool hasProxies() const { return m_hasProxies; }
    QString groupName() const { return m_groupName.value_or(QString()); }
    QString text() const { return m_text; }
    bool delayVisible() const { return m_pill.has_value(); }
    QString delayText() const { return m_pill ? m_pill->text : QString(); }
    QColor delayColor() const { return m_pill ? m_pill->color : QColor(); }
    QString alertText() const { return m_alert ? m_alert->text() : QString(); }
    bool alertVisible() const { return !alertText().isEmpty(); }
    QColor alertColor() const { return QColor::fromRgba(proxy_selector::kRed); }
    QColor alertTextColor() const { return QColor(Qt::white); }

    // Where the alert goes: the window's snack bar (none: the card's own
    // alertText, for views without a window around them).
    void setMessenger(std::function<Messenger *()> messenger) { m_messenger = std::move(messenger); }
    // A tap or keyboard activation: the sheet when available, else the alert.
    Q_INVOKABLE void activate();
    // The alert's action: closes it and, when the store is on, asks for the plans page.
    Q_INVOKABLE void alertAction();
    Q_INVOKABLE void dismissAlert();

signals:
    void changed();
    void alertChanged();
    void openSheetRequested();
    void plansPageRequested();

private:
    void recompute();
    void readCells();
    void followDelay();

    ProxySelectorInputs m_inputs;
    std::optional<ProxySelectorCells> m_cells;
    std::vector<cells::Subscription> m_watches;
    std::shared_ptr<cells::Cell<std::optional<int>>> m_delayCell;
    cells::Subscription m_delayWatch;
    std::optional<proxy_selector::DelayTarget> m_target;
    double m_width = 1000;
    bool m_available = false;
    bool m_hasProxies = false;
    std::optional<QString> m_groupName;
    QString m_text;
    std::optional<proxy_selector::DelayPill> m_pill;
    std::optional<StatusText> m_alert;
    bool m_alertStoreEnabled = true;
    std::function<Messenger *()> m_messenger;
};

// One opening of the proxy selector sheet: its message holder (writes are
// ignored once closed), the guard of the two long actions and the close rule
// after a selection.
class ProxySelectorSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(bool messageVisible READ messageVisible NOTIFY messageChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY messageChanged)
    Q_PROPERTY(int messageKind READ messageKind NOTIFY messageChanged)
    Q_PROPERTY(QColor messageForeground READ messageForeground NOTIFY messageChanged)
    Q_PROPERTY(QColor messageBackground READ messageBackground NOTIFY messageChanged)
    Q_PROPERTY(QString messageIcon READ messageIcon NOTIFY messageChanged)
    Q_PROPERTY(QVariantList groups READ groups WRITE setGroups NOTIFY changed)
public:
    struct Seams {
        // SubscriptionProfileSync::importOrUpdateNodesWithFallback.
        std::function<QCoro::Task<SubscriptionImportResult>()> updateNodes;
        // The delay test of the chosen group (none: nothing to test).
        std::function<QCoro::Task<>()> latencyTest;
        // True while the opening selector is on screen.
        std::function<bool()> isValid;
        // "CloseProxySheetOnSelect" of the held remote configuration.
        std::function<std::optional<qint64>()> closeOnSelect;
        // Applies a proxy picked in the embedded list.
        std::function<void(QString group, QString proxy)> selectProxy;
    };

    explicit ProxySelectorSheetModel(QObject *parent = nullptr);
    void setSeams(Seams seams) { m_seams = std::move(seams); }

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool running() const { return m_running; }
    bool actionsEnabled() const { return !m_running && isValid(); }
    bool messageVisible() const { return m_message.has_value(); }
    QString messageText() const { return m_message ? m_message->first : QString(); }
    int messageKind() const { return m_message ? m_message->second : 0; }
    QColor messageForeground() const { return proxy_selector::messageStyleFor(messageKind()).foreground; }
    QColor messageBackground() const { return proxy_selector::messageStyleFor(messageKind()).background; }
    QString messageIcon() const { return proxy_selector::messageStyleFor(messageKind()).icon; }
    QVariantList groups() const { return m_groups; }
    void setGroups(const QVariantList &groups);

    // Fixes the compact sizes for this opening from the window width.
    Q_INVOKABLE void openedAt(double windowWidth) { setCompact(proxy_selector::isCompact(windowWidth)); }
    // The message holder: stores and notifies only while the sheet is open.
    Q_INVOKABLE void setMessage(const QString &text, int kind);
    Q_INVOKABLE void clearMessage();
    Q_INVOKABLE void updateNodes();
    Q_INVOKABLE void latencyTest();
    // Closing disposes the holder; actions still running drop their messages.
    Q_INVOKABLE void close();
    // After a node was chosen in the embedded view: close unless the remote
    // configuration says "CloseProxySheetOnSelect" other than 1.
    Q_INVOKABLE bool closesOnSelect() const;
    // A proxy picked in the embedded list: applied, then the sheet closes
    // after the next frame when closesOnSelect says so.
    Q_INVOKABLE void selectProxy(const QString &group, const QString &proxy);

    QCoro::Task<> idle();

signals:
    void changed();
    void messageChanged();
    void closeRequested();

private:
    bool isValid() const { return m_alive && (!m_seams.isValid || m_seams.isValid()); }
    void setRunning(bool running);
    void guarded(std::function<QCoro::Task<>()> action);
    static QCoro::Task<> runUpdate(QPointer<ProxySelectorSheetModel> self);
    static QCoro::Task<> runLatency(QPointer<ProxySelectorSheetModel> self);

    Seams m_seams;
    bool m_compact = false;
    bool m_running = false;
    bool m_alive = true;
    std::optional<std::pair<QString, int>> m_message;
    QVariantList m_groups;
    Promise<> m_idle;
};
