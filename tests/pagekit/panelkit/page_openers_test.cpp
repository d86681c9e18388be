/*
 * Exercises a registry that maps a page name to a callable taking a QObject context. The registry
 * is reached through static calls and its entries outlive a single call, so both tests clear it
 * before they begin. Registering under a known name replaces the old callable, registering an
 * empty one removes the name, and opening reports whether a callable was found.
 */
#include "pagekit/panelkit/page_openers.h"

#include <gtest/gtest.h>

#include <QObject>

TEST(PageOpeners, OpensByNameReplacesAndRemoves)
{
    PageOpeners::clear();
    QObject anchor;
    QStringList opened;
    EXPECT_FALSE(PageOpeners::open(QStringLiteral("tickets"), &anchor));

    PageOpeners::registerOpener(QStringLiteral("tickets"), [&](QObject *context) {
        EXPECT_EQ(context, &anchor);
        opened << QStringLiteral("first");
    });
    EXPECT_TRUE(PageOpeners::has(QStringLiteral("tickets")));
    EXPECT_TRUE(PageOpeners::open(QStringLiteral("tickets"), &anchor));

    PageOpeners::registerOpener(QStringLiteral("tickets"), [&](QObject *) { opened << QStringLiteral("second"); });
    EXPECT_TRUE(PageOpeners::open(QStringLiteral("tickets"), &anchor));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // An empty callable acts as removal, so the name is gone afterwards and opening it returns
    // false, just as it did before the first registration.
    PageOpeners::registerOpener(QStringLiteral("tickets"), {});
    EXPECT_FALSE(PageOpeners::has(QStringLiteral("tickets")));
    EXPECT_FALSE(PageOpeners::open(QStringLiteral("tickets"), &anchor));
}

TEST(PageOpeners, AnOpenerMayReplaceItselfWhileRunning)
{
    PageOpeners::clear();
    int runs = 0;
    PageOpeners::registerOpener(QStringLiteral("knowledge"), [&](QObject *) {
        ++runs;
        // The entry is removed while its own body is still on the stack. The open call in progress
        // must still return true, and the next one finds nothing, which leaves runs at 1.
        PageOpeners::registerOpener(QStringLiteral("knowledge"), {});
    });
    EXPECT_TRUE(PageOpeners::open(QStringLiteral("knowledge"), nullptr));
    EXPECT_FALSE(PageOpeners::open(QStringLiteral("knowledge"), nullptr));
    EXPECT_EQ(runs, 1);
    // The callables above capture locals by reference, so none may stay registered once the test
    // returns.
    PageOpeners::clear();
}
