/*
 * Checks one proxy card against hand-set cells: the card shows what the cells hold, and its tap
 * and delay test go out through callbacks that record a line of text. Each test sets the group and
 * proxy on the card, moves a cell, then reads the card's chip, badge and icon at once. The tap
 * writes the stored name back into its cell, while the effective name changes only when the test
 * sets it, which keeps the user's choice and the core's answer apart.
 */
#include "pages/proxies/proxy_card_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Plain cells in place of the derived ones, and recorded commands.
struct CardWorld {
    std::shared_ptr<cells::Cell<std::optional<QString>>> stored = std::make_shared<cells::Cell<std::optional<QString>>>(QStringLiteral("stored"));
    std::shared_ptr<cells::Cell<std::optional<QString>>> effective = std::make_shared<cells::Cell<std::optional<QString>>>(QStringLiteral("effective"));
    std::shared_ptr<cells::Cell<std::optional<int>>> delay = std::make_shared<cells::Cell<std::optional<int>>>(QStringLiteral("delay"));
    std::shared_ptr<cells::Cell<bool>> pending = std::make_shared<cells::Cell<bool>>(QStringLiteral("pending"), false);
    QStringList calls;
    // The address given in the latest request for a delay cell, kept to show that the card passes
    // its test address on.
    std::optional<QString> askedUrl;

    // The callbacks capture this object, so it must outlive the card made from them; the tests
    // declare it before the card for that reason. Group and proxy names are ignored when a cell is
    // handed out, so one world serves one card.
    std::shared_ptr<ProxyCardSources> sources()
    {
        auto s = std::make_shared<ProxyCardSources>();
        s->storedName = [this](const QString &) { return stored; };
        s->effectiveName = [this](const QString &) { return effective; };
        s->delay = [this](const QString &, const std::optional<QString> &url) {
            askedUrl = url;
            return delay;
        };
        s->pending = [this](const QString &, const std::optional<QString> &) { return pending; };
        // The tap gets plain values read at the moment of the call, whereas the card itself gets
        // the cells and can follow them.
        s->tap.storedName = [this](const QString &) { return stored->value(); };
        s->tap.effectiveName = [this](const QString &) { return effective->value(); };
        s->tap.updateCurrentSelectedMap = [this](const QString &g, const QString &n) {
            calls << QStringLiteral("store %1=%2").arg(g, n);
            // Feeds the tap back to the card, whose badge depends on the stored name. The
            // effective cell is left alone, as if the core had not answered yet.
            stored->set(n);
            return n;
        };
        // The co_return makes this lambda a coroutine; with an empty body there is nothing to wait
        // for and nothing is recorded.
        s->tap.clearComputedGroupFixedSelection = [](QString) -> QCoro::Task<> { co_return; };
        s->tap.changeProxyDebounce = [this](const QString &g, const QString &n, const QString &) {
            calls << QStringLiteral("send %1=%2").arg(g, n);
        };
        s->tap.toast = [this](const QString &t) { calls << QStringLiteral("toast"); };
        s->startTest = [this](const Proxy &p, const std::optional<QString> &) { calls << QStringLiteral("test ") + p.name; };
        return s;
    }
};

} // namespace

TEST(ProxyCardModel, FollowsTheCellsAndSendsTheTap)
{
    CardWorld w;
    ProxyCardModel card(w.sources());
    card.setGroupName(QStringLiteral("Auto"));
    card.setGroupType(int(GroupType::URLTest));
    card.setProxyName(QStringLiteral("B"));
    card.setTestUrl(QStringLiteral("https://t.example/204"));
    // Setting the address has to make the card ask for its delay cell again, with the new address.
    EXPECT_EQ(w.askedUrl, QStringLiteral("https://t.example/204"));
    EXPECT_FALSE(card.selected());
    EXPECT_EQ(card.chipKind(), int(proxy_card::ChipKind::untested));

    w.pending->set(true);
    // Pending decides the chip while it is true, and testDelay() then starts nothing.
    EXPECT_EQ(card.chipKind(), int(proxy_card::ChipKind::pending));
    card.testDelay(); // not while pending
    EXPECT_TRUE(w.calls.isEmpty());
    w.pending->set(false);
    w.delay->set(640);
    EXPECT_EQ(card.chipText(), QStringLiteral("640 ms"));
    // 640 is at or above 600, where the colour turns from green to amber.
    EXPECT_EQ(card.chipColor().rgba(), proxy_card::kDelayAmber);
    // QColor keeps its channels as integers, so 0.12 does not come back exactly.
    EXPECT_NEAR(card.chipFill().alphaF(), 0.12, 0.01);
    card.testDelay();
    EXPECT_EQ(w.calls, QStringList{QStringLiteral("test B")});

    // The core chose A; tapping B fixes it: badge, no check icon.
    w.calls.clear();
    // Only the effective name is set. With nothing stored, A counts as the core's own choice and a
    // tap on B as a new one.
    w.effective->set(QStringLiteral("A"));
    QSignalSpy selectedSpy(&card, &ProxyCardModel::proxySelected);
    card.tap();
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("store Auto=B"), QStringLiteral("send Auto=B")}));
    EXPECT_EQ(selectedSpy.count(), 1);
    // The badge shows while the effective name is still A, so it rests on the stored name;
    // selected() turns true only after the next line moves the effective name to B.
    EXPECT_TRUE(card.fixedBadge());
    w.effective->set(QStringLiteral("B"));
    EXPECT_TRUE(card.selected());
    EXPECT_FALSE(card.checkIcon());
}

TEST(ProxyCardModel, CheckIconForSelectorsAndNoTestUrlIsNone)
{
    CardWorld w;
    ProxyCardModel card(w.sources());
    // No group type is set here, so the test also fixes the default: a card left alone must behave
    // as one whose group shows the check icon.
    card.setGroupName(QStringLiteral("Pick"));
    card.setProxyName(QStringLiteral("a"));
    // An address that was never set must not arrive as an empty string, which would not equal
    // nullopt.
    EXPECT_EQ(w.askedUrl, std::nullopt);
    w.effective->set(QStringLiteral("a"));
    EXPECT_TRUE(card.selected());
    EXPECT_TRUE(card.checkIcon());
    EXPECT_FALSE(card.fixedBadge());
}
