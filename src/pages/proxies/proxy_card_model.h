#pragma once
// One proxy card's state for QML: whether its group uses the proxy, the
// marks, the delay chip, and the tap and test commands. Everything comes from
// cells and goes through the proxies action (ProxyCardSources).

#include "pages/proxies/proxy_card_rules.h"
#include "providers/cell.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Where cards read and write: in the app the derived cells and the proxies
// action; tests hand in plain cells and recording seams.
struct ProxyCardSources {
    template <typename T>
    using CellOf = std::shared_ptr<cells::Cell<T>>;
    std::function<CellOf<std::optional<QString>>(const QString &group)> storedName;
    std::function<CellOf<std::optional<QString>>(const QString &group)> effectiveName;
    std::function<CellOf<std::optional<int>>(const QString &proxy, const std::optional<QString> &testUrl)> delay;
    std::function<CellOf<bool>(const QString &proxy, const std::optional<QString> &testUrl)> pending;
    proxy_card::ProxyTapSeams tap;
    std::function<void(const Proxy &proxy, const std::optional<QString> &testUrl)> startTest;
};

class ProxyCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY inputsChanged)
    Q_PROPERTY(QString proxyName READ proxyName WRITE setProxyName NOTIFY inputsChanged)
    Q_PROPERTY(QString proxyType READ proxyType WRITE setProxyType NOTIFY inputsChanged)
    // A GroupType value.
    Q_PROPERTY(int groupType READ groupType WRITE setGroupType NOTIFY inputsChanged)
    // The group's test address; empty for none.
    Q_PROPERTY(QString testUrl READ testUrl WRITE setTestUrl NOTIFY inputsChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY stateChanged)
    Q_PROPERTY(bool checkIcon READ checkIcon NOTIFY stateChanged)
    Q_PROPERTY(bool fixedBadge READ fixedBadge NOTIFY stateChanged)
    // 0 pending, 1 untested (bolt), 2 a value.
    Q_PROPERTY(int chipKind READ chipKind NOTIFY stateChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY stateChanged)
    Q_PROPERTY(QColor chipColor READ chipColor NOTIFY stateChanged)
    Q_PROPERTY(QColor chipFill READ chipFill NOTIFY stateChanged)
    Q_PROPERTY(QColor chipBorder READ chipBorder NOTIFY stateChanged)
public:
    explicit ProxyCardModel(QObject *parent = nullptr);
    ProxyCardModel(std::shared_ptr<ProxyCardSources> sources, QObject *parent = nullptr);

    static void setDefaultSources(std::shared_ptr<ProxyCardSources> sources);

    QString groupName() const { return m_group; }
    void setGroupName(const QString &v);
    QString proxyName() const { return m_proxy; }
    void setProxyName(const QString &v);
    QString proxyType() const { return m_type; }
    void setProxyType(const QString &v);
    int groupType() const { return int(m_groupType); }
    void setGroupType(int v);
    QString testUrl() const { return m_testUrl; }
    void setTestUrl(const QString &v);

    bool selected() const { return m_selected; }
    bool checkIcon() const { return proxy_card::showsCheckIcon(m_groupType, m_selected); }
    bool fixedBadge() const { return m_fixedBadge; }
    int chipKind() const { return int(m_chip.kind); }
    QString chipText() const { return m_chip.text; }
    QColor chipColor() const { return m_chip.color; }
    QColor chipFill() const;
    QColor chipBorder() const;

    // A tap on the card: the selection rule; onProxySelected follows an
    // accepted change.
    Q_INVOKABLE void tap();
    // A tap on the chip (not while pending).
    Q_INVOKABLE void testDelay();

signals:
    void inputsChanged();
    void stateChanged();
    void proxySelected();

private:
    void rebind();
    void refresh();
    std::optional<QString> testUrlOrNone() const;

    std::shared_ptr<ProxyCardSources> m_sources;
    QString m_group, m_proxy, m_type, m_testUrl;
    GroupType m_groupType = GroupType::Selector;
    std::vector<cells::Subscription> m_watches;
    ProxyCardSources::CellOf<std::optional<QString>> m_stored, m_effective;
    ProxyCardSources::CellOf<std::optional<int>> m_delay;
    ProxyCardSources::CellOf<bool> m_pending;
    bool m_selected = false;
    bool m_fixedBadge = false;
    proxy_card::DelayChip m_chip;
};

struct DerivedCells;
class ProxiesAction;
// The sources of the running app.
std::shared_ptr<ProxyCardSources> proxyCardSourcesFrom(DerivedCells &derived, ProxiesAction &proxies);
