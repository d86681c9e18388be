/*
 * Runs a table of start-up values through parseOpenOnStart and checks which are refused and how
 * the others split into page, step and opener.
 */
#include "app/open_on_start.h"

#include <gtest/gtest.h>

TEST(OpenOnStart, ParsesSettingsPagesAndNamedPages)
{
    struct Case {
        const char *value;
        bool parsed;
        const char *pageEnd;
        const char *step;
        const char *opener;
    };
    // "page:tickets" fills only the opener, so "page" needs a name after the colon, while a bare
    // "config" parses with an empty step.
    const Case cases[] = {
        {"config", true, "/ConfigView.qml", "", ""},
        {"config:ports-submit", true, "/ConfigView.qml", "ports-submit", ""},
        {"on-demand:select", true, "/OnDemandView.qml", "select", ""},
        {"page:tickets", true, "", "", "tickets"},
        {"page:", false, "", "", ""},
        {"page", false, "", "", ""},
        {"nowhere", false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto open = parseOpenOnStart(QString::fromLatin1(c.value));
        ASSERT_EQ(open.has_value(), c.parsed);
        // A refused value leaves the optional empty, so there are no fields to read.
        if (!open)
            continue;
        // Every path ends with an empty string, so an empty pageEnd needs its own check that no
        // page was set.
        if (*c.pageEnd)
            EXPECT_TRUE(open->page.path().endsWith(QLatin1String(c.pageEnd))) << open->page.toString().toStdString();
        else
            EXPECT_TRUE(open->page.isEmpty());
        EXPECT_EQ(open->step, QLatin1String(c.step));
        EXPECT_EQ(open->opener, QLatin1String(c.opener));
    }
}
