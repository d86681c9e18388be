/*
 * Binds one card's inputs to up to four cells and derives from them what QML draws. A new group,
 * proxy, group type or test address runs rebind, which drops the old cells, fetches new ones and
 * calls refresh; after that each bound cell calls refresh when it changes. refresh alone computes
 * the selection, the badge and the chip. tap and testDelay leave those fields alone: they go out
 * through the sources, and any effect on the card arrives through the cells.
 */
#include "pages/proxies/proxy_card_model.h"

#include "pages/proxies/delay_test.h"
#include "foundation/async.h"
#include "providers/actions/proxies_action.h"
#include "providers/derived_cells.h"

namespace {

std::shared_ptr<ProxyCardSources> &defaultProxyCardSources()
{
    static std::shared_ptr<ProxyCardSources> sources;
    return sources;
}

} // namespace

ProxyCardModel::ProxyCardModel(QObject *parent) : ProxyCardModel(defaultProxyCardSources(), parent) {}

ProxyCardModel::ProxyCardModel(std::shared_ptr<ProxyCardSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    // Nothing is bound yet, so this gives the resting state: not selected, no badge and an
    // untested chip.
    refresh();
}

void ProxyCardModel::setDefaultSources(std::shared_ptr<ProxyCardSources> sources) { defaultProxyCardSources() = std::move(sources); }

void ProxyCardModel::setGroupName(const QString &v)
{
    if (v == m_group)
        return;
    m_group = v;
    rebind();
}

void ProxyCardModel::setProxyName(const QString &v)
{
    if (v == m_proxy)
        return;
    m_proxy = v;
    rebind();
}

void ProxyCardModel::setProxyType(const QString &v)
{
    if (v == m_type)
        return;
    // No cell is looked up by the type; it only goes into the Proxy that testDelay builds, so a
    // rebind is not needed.
    m_type = v;
    emit inputsChanged();
}

void ProxyCardModel::setGroupType(int v)
{
    if (v == int(m_groupType))
        return;
    m_groupType = GroupType(v);
    // The group type picks no cell either, but the fixed badge depends on it and is computed in
    // the refresh that ends rebind.
    rebind();
}

void ProxyCardModel::setTestUrl(const QString &v)
{
    if (v == m_testUrl)
        return;
    m_testUrl = v;
    rebind();
}

std::optional<QString> ProxyCardModel::testUrlOrNone() const
{
    if (m_testUrl.isEmpty())
        return std::nullopt;
    return m_testUrl;
}

void ProxyCardModel::rebind()
{
    // The old subscriptions go before the cells they listen to, and everything is reset so that an
    // input that is now empty leaves no cell of the former card behind.
    m_watches.clear();
    m_stored.reset();
    m_effective.reset();
    m_delay.reset();
    m_pending.reset();
    // The properties are set one at a time, so the group or the proxy can still be empty; the card
    // stays unbound until both are there. A source that is unset or gives null just leaves its
    // cell out.
    if (m_sources && !m_group.isEmpty() && !m_proxy.isEmpty()) {
        auto again = [this]() { refresh(); };
        if (m_sources->storedName && (m_stored = m_sources->storedName(m_group)))
            m_watches.push_back(m_stored->listen(again));
        if (m_sources->effectiveName && (m_effective = m_sources->effectiveName(m_group)))
            m_watches.push_back(m_effective->listen(again));
        if (m_sources->delay && (m_delay = m_sources->delay(m_proxy, testUrlOrNone())))
            m_watches.push_back(m_delay->listen(again));
        if (m_sources->pending && (m_pending = m_sources->pending(m_proxy, testUrlOrNone())))
            m_watches.push_back(m_pending->listen(again));
    }
    emit inputsChanged();
    refresh();
}

void ProxyCardModel::refresh()
{
    const std::optional<QString> effective = m_effective ? m_effective->value() : std::nullopt;
    const std::optional<QString> stored = m_stored ? m_stored->value() : std::nullopt;
    m_selected = effective && !m_proxy.isEmpty() && *effective == m_proxy;
    m_fixedBadge = proxy_card::showsFixedBadge(m_groupType, stored, m_proxy);
    // A missing delay cell reads as untested and a missing pending cell as not pending.
    m_chip = proxy_card::delayChip(m_delay ? m_delay->value() : std::nullopt, m_pending && m_pending->value());
    emit stateChanged();
}

QColor ProxyCardModel::chipFill() const
{
    QColor c = m_chip.color;
    // A pending or untested chip has an invalid colour, which is passed on as it is.
    if (c.isValid())
        c.setAlphaF(proxy_card::kChipFillOpacity);
    return c;
}

QColor ProxyCardModel::chipBorder() const
{
    QColor c = m_chip.color;
    if (c.isValid())
        c.setAlphaF(proxy_card::kChipBorderOpacity);
    return c;
}

void ProxyCardModel::tap()
{
    if (!m_sources)
        return;
    // The change can suspend while it waits for the core, and the card may be gone when it
    // resumes; the signal is then skipped.
    QPointer<ProxyCardModel> self(this);
    auto selected = [self]() {
        if (self)
            emit self->proxySelected();
    };
    fireAndForget(proxy_card::changeProxy(m_sources->tap, m_group, m_groupType, m_proxy, selected), QStringLiteral("changeProxy"));
}

void ProxyCardModel::testDelay()
{
    // The chip is not tappable only while a test is pending, so this keeps a second test from
    // starting on top of it.
    if (!m_sources || !m_sources->startTest || !m_chip.tappable)
        return;
    Proxy proxy;
    proxy.name = m_proxy;
    proxy.type = m_type;
    m_sources->startTest(proxy, testUrlOrNone());
}

std::shared_ptr<ProxyCardSources> proxyCardSourcesFrom(DerivedCells &derived, ProxiesAction &proxies)
{
    auto sources = std::make_shared<ProxyCardSources>();
    // The lambdas here keep references, so both objects must outlive the sources and every model
    // that shares them.
    sources->storedName = [&derived](const QString &group) -> ProxyCardSources::CellOf<std::optional<QString>> {
        return derived.proxyName(group);
    };
    sources->effectiveName = [&derived](const QString &group) -> ProxyCardSources::CellOf<std::optional<QString>> {
        return derived.selectedProxyName(group);
    };
    sources->delay = [&derived](const QString &proxy, const std::optional<QString> &url) -> ProxyCardSources::CellOf<std::optional<int>> {
        return derived.delay({proxy, url});
    };
    sources->pending = [&derived](const QString &proxy, const std::optional<QString> &url) -> ProxyCardSources::CellOf<bool> {
        return derived.delayTestPending({proxy, url});
    };
    sources->tap = proxy_card::proxyTapSeamsFrom(derived, proxies);
    sources->startTest = [&proxies](const Proxy &proxy, const std::optional<QString> &url) {
        // The test takes a plain string, so no address is passed as an empty one. The task runs on
        // its own and nobody waits for it here.
        fireAndForget(delay_tests::proxyDelayTest(proxies, proxy, url.value_or(QString())), QStringLiteral("proxyDelayTest"));
    };
    return sources;
}
