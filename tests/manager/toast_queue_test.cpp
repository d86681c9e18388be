// The toast queue on a fake clock: limits, merging, the backlog, errors
// displacing older cards, the timers and the pause while dragging; and the
// list model the column draws.
#include "manager/snack_bar.h"
#include "manager/toast_manager.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

struct ToastRig {
    bool mobile = false;
    ToastQueue queue{[this]() { return mobile; }};

    // Visible texts, top first.
    QStringList shown() const
    {
        QStringList out;
        for (const auto &e : queue.entries())
            if (e.visible)
                out << e.message.text;
        return out;
    }
    QStringList waiting() const
    {
        QStringList out;
        for (const auto &m : queue.waiting())
            out << m.text;
        return out;
    }
    QString idOf(const QString &text) const
    {
        for (const auto &e : queue.entries())
            if (e.message.text == text && e.visible)
                return e.message.id;
        return {};
    }
    // The exit animations finish.
    void settle()
    {
        QStringList gone;
        for (const auto &e : queue.entries())
            if (!e.visible)
                gone << e.message.id;
        for (const auto &id : gone)
            queue.removeMessage(id);
    }
};

QStringList toastTexts(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromLatin1(t);
    return out;
}

} // namespace

TEST(ToastQueueTest, LimitsOrderAndTimers)
{
    FakeClock clock;
    ToastRig rig;
    rig.queue.message(QString());
    EXPECT_TRUE(rig.queue.entries().isEmpty());

    for (const char *t : {"a", "b", "c", "d", "e"})
        rig.queue.message(QString::fromLatin1(t));
    EXPECT_EQ(rig.shown(), toastTexts({"d", "c", "b", "a"}));
    EXPECT_EQ(rig.waiting(), toastTexts({"e"}));

    clock.advance(2999);
    EXPECT_EQ(rig.shown().size(), 4);
    clock.advance(1);
    // The oldest four all time out together; e comes in.
    EXPECT_EQ(rig.shown(), toastTexts({"e"}));
    rig.settle();
    EXPECT_EQ(rig.queue.entries().size(), 1);

    // Durations: info 3 s, warning 5 s, error 6 s, with an action at least 6 s.
    struct Case {
        MessageLevel level;
        bool action;
        qint64 ms;
    };
    for (const Case &c : {Case{MessageLevel::info, false, 3000}, Case{MessageLevel::success, false, 3000},
                          Case{MessageLevel::warning, false, 5000}, Case{MessageLevel::error, false, 6000},
                          Case{MessageLevel::info, true, 6000}, Case{MessageLevel::warning, true, 6000},
                          Case{MessageLevel::error, true, 6000}}) {
        ToastRig one;
        std::optional<MessageActionState> action;
        if (c.action)
            action = MessageActionState{QStringLiteral("Undo"), rec::SharedCallback<void()>([] {})};
        one.queue.message(QStringLiteral("x"), c.level, action);
        clock.advance(c.ms - 1);
        EXPECT_EQ(one.shown().size(), 1) << int(c.level) << c.action;
        clock.advance(1);
        EXPECT_TRUE(one.shown().isEmpty()) << int(c.level) << c.action;
    }

    // The mobile layout shows two.
    ToastRig narrow;
    narrow.mobile = true;
    for (const char *t : {"a", "b", "c"})
        narrow.queue.message(QString::fromLatin1(t));
    EXPECT_EQ(narrow.shown(), toastTexts({"b", "a"}));
    EXPECT_EQ(narrow.waiting(), toastTexts({"c"}));
}

TEST(ToastQueueTest, MergeAndDrop)
{
    FakeClock clock;
    ToastRig rig;
    rig.queue.message(QStringLiteral("same"));
    const QString id = rig.idOf(QStringLiteral("same"));
    clock.advance(2000);
    int clicks = 0;
    rig.queue.message(QStringLiteral("same"), MessageLevel::info,
                      MessageActionState{QStringLiteral("Retry"), rec::SharedCallback<void()>([&clicks] { ++clicks; })});
    ASSERT_EQ(rig.queue.entries().size(), 1);
    EXPECT_EQ(rig.queue.entries()[0].message.id, id); // stays in place
    EXPECT_EQ(rig.queue.entries()[0].message.duration.count(), 6000);
    clock.advance(5999); // the countdown restarted with the new duration
    EXPECT_EQ(rig.shown().size(), 1);

    // The same text at another level is a second toast.
    rig.queue.message(QStringLiteral("same"), MessageLevel::warning);
    EXPECT_EQ(rig.shown().size(), 2);
    clock.advance(1);

    // The action button hides the card before the callback runs.
    ToastRig act;
    bool hiddenFirst = false;
    act.queue.message(QStringLiteral("act"), MessageLevel::info,
                      MessageActionState{QStringLiteral("Go"), rec::SharedCallback<void()>([&] { hiddenFirst = act.shown().isEmpty(); })});
    act.queue.pressAction(act.idOf(QStringLiteral("act")));
    EXPECT_TRUE(hiddenFirst);

    // A repeat of a waiting message is dropped; the waiting one keeps its own.
    ToastRig full;
    for (const char *t : {"1", "2", "3", "4", "w"})
        full.queue.message(QString::fromLatin1(t));
    full.queue.message(QStringLiteral("w"), MessageLevel::info,
                       MessageActionState{QStringLiteral("A"), rec::SharedCallback<void()>([] {})});
    ASSERT_EQ(full.queue.waiting().size(), 1);
    EXPECT_FALSE(full.queue.waiting()[0].actionState.has_value());
}

TEST(ToastQueueTest, BacklogAndErrorDisplacement)
{
    FakeClock clock;
    ToastRig rig;
    for (const char *t : {"v1", "v2", "v3", "v4"})
        rig.queue.message(QString::fromLatin1(t));
    // Ten waiting behind a full layer: two errors among them; eight stay, the
    // oldest non-errors go first.
    rig.queue.message(QStringLiteral("q1"));
    rig.queue.message(QStringLiteral("q2"));
    rig.queue.message(QStringLiteral("q3"));
    for (const char *t : {"q4", "q5", "q6", "q7", "q8", "q9", "q10"})
        rig.queue.message(QString::fromLatin1(t));
    EXPECT_EQ(rig.waiting(), toastTexts({"q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10"}));

    // An error displaces the lowest non-error card at once.
    rig.queue.message(QStringLiteral("E1"), MessageLevel::error);
    EXPECT_EQ(rig.shown(), toastTexts({"E1", "v4", "v3", "v2"}));
    // It waited for a moment as the ninth: q3, the oldest non-error, went.
    EXPECT_EQ(rig.waiting(), toastTexts({"q4", "q5", "q6", "q7", "q8", "q9", "q10"}));
    for (const char *t : {"E2", "E3", "E4"})
        rig.queue.message(QString::fromLatin1(t), MessageLevel::error);
    EXPECT_EQ(rig.shown(), toastTexts({"E4", "E3", "E2", "E1"}));
    // Four error cards: a further error waits; with all errors waiting, the
    // oldest error goes when the backlog is trimmed.
    rig.queue.message(QStringLiteral("E5"), MessageLevel::error);
    EXPECT_EQ(rig.shown().size(), 4);
    EXPECT_TRUE(rig.waiting().contains(QStringLiteral("E5")));
    EXPECT_EQ(rig.waiting().size(), 8);

    ToastRig errors;
    for (int i = 0; i < 4; ++i)
        errors.queue.message(QStringLiteral("V%1").arg(i), MessageLevel::error);
    for (int i = 0; i < 9; ++i)
        errors.queue.message(QStringLiteral("W%1").arg(i), MessageLevel::error);
    EXPECT_EQ(errors.waiting().first(), QStringLiteral("W1"));
    EXPECT_EQ(errors.waiting().size(), 8);
}

TEST(ToastQueueTest, DraggingStopsEveryCountdown)
{
    FakeClock clock;
    ToastRig rig;
    for (const char *t : {"a", "b", "c", "d", "e"})
        rig.queue.message(QString::fromLatin1(t));
    clock.advance(2000);
    const QString dragged = rig.idOf(QStringLiteral("b"));
    rig.queue.setDragging(dragged, true);
    EXPECT_EQ(rig.queue.timerCount(), 0);
    clock.advance(60'000);
    EXPECT_EQ(rig.shown().size(), 4);
    // Nothing new comes in while dragging, not even an error.
    rig.queue.message(QStringLiteral("X"), MessageLevel::error);
    EXPECT_EQ(rig.shown().size(), 4);
    // Another id's release does nothing.
    rig.queue.setDragging(rig.idOf(QStringLiteral("c")), false);
    EXPECT_EQ(rig.queue.timerCount(), 0);

    // Released without dismissing: every card gets a full countdown again.
    rig.queue.setDragging(dragged, false);
    EXPECT_EQ(rig.shown(), toastTexts({"X", "d", "c", "b"}));
    EXPECT_EQ(rig.queue.timerCount(), 4);
    clock.advance(2999);
    EXPECT_EQ(rig.shown().size(), 4);
    clock.advance(1);
    EXPECT_EQ(rig.shown(), toastTexts({"e", "X"}));

    // A swipe hides the card (swiped) and lets the next one in.
    ToastRig swipe;
    for (const char *t : {"a", "b", "c", "d", "e"})
        swipe.queue.message(QString::fromLatin1(t));
    const QString top = swipe.idOf(QStringLiteral("d"));
    swipe.queue.setDragging(top, true);
    swipe.queue.cancelMessage(top, true);
    EXPECT_EQ(swipe.shown(), toastTexts({"e", "c", "b", "a"}));
    bool sawSwiped = false;
    for (const auto &e : swipe.queue.entries())
        sawSwiped |= (e.message.id == top && !e.visible && e.swiped);
    EXPECT_TRUE(sawSwiped);
    EXPECT_EQ(swipe.queue.timerCount(), 4);
}

TEST(ToastQueueTest, LogsAndModelRows)
{
    FakeClock clock;
    LogCapture logs;
    ToastModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.message(QString());
    model.message(QStringLiteral("hello"), int(MessageLevel::success));
    model.message(QStringLiteral("hello"), int(MessageLevel::success));
    model.message(QStringLiteral("world"), int(MessageLevel::error));
    int logged = 0;
    for (const auto &[level, line] : logs.lines.all())
        logged += line.endsWith(QLatin1String("message: hello")) ? 1 : 0;
    EXPECT_EQ(logged, 2); // every accepted call is logged, the empty one is not
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), ToastModel::TextRole).toString(), QStringLiteral("world"));
    EXPECT_EQ(model.data(model.index(0), ToastModel::SurfaceColorRole).toString(), QStringLiteral("errorContainer"));
    const QString id = model.data(model.index(1), ToastModel::IdRole).toString();
    clock.advance(3000);
    EXPECT_FALSE(model.data(model.index(1), ToastModel::ShownRole).toBool());
    model.exitFinished(id);
    EXPECT_EQ(model.rowCount(), 1);
}

// The toast layer's geometry: the first card starts 8 below the overlay
// offset, and a card is at most 500 wide whatever the window's width.
TEST(ToastLayout, CardsStayWithin500AndStartBelowTheOverlayOffset)
{
    struct Case {
        double layerWidth;
        double slot;
    };
    for (const Case &c : {Case{1400, 516}, Case{524, 516}, Case{400, 392}, Case{4, 0}})
        EXPECT_DOUBLE_EQ(ToastModel::cardSlotWidth(c.layerWidth), c.slot) << c.layerWidth;
    EXPECT_DOUBLE_EQ(ToastModel::layerTop(56), 64);
    EXPECT_DOUBLE_EQ(ToastModel::layerTop(84), 92);
}

// The column (layer 600 high, starting at 64) keeps clear of the control
// that raised the newest toast: below it when there is room, else above it.
TEST(ToastLayout, TheColumnKeepsClearOfTheControlThatRaisedIt)
{
    struct Case {
        const char *what;
        double height;
        std::optional<std::pair<double, double>> avoid;
        double top;
    };
    const QList<Case> cases{
        {"no control: under the offset", 120, std::nullopt, 64},
        {"a control lower down: under the offset", 120, std::pair{300.0, 340.0}, 64},
        {"a control just clear of the gap: under the offset", 120, std::pair{192.0, 230.0}, 64},
        {"a control in the header: under the offset", 120, std::pair{10.0, 50.0}, 64},
        {"the control under the first card: below it", 120, std::pair{80.0, 130.0}, 138},
        {"a control the column reaches: below it", 120, std::pair{170.0, 200.0}, 208},
        {"a tall control, no room below: above it", 120, std::pair{150.0, 500.0}, 22},
        {"room nowhere: the layer's top", 580, std::pair{300.0, 340.0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double top = toastColumnTop(64, c.height, 600, c.avoid);
        EXPECT_DOUBLE_EQ(top, c.top);
        if (c.avoid && c.height < 300) {
            const bool clear = top + c.height <= c.avoid->first || top >= c.avoid->second;
            EXPECT_TRUE(clear);
        }
    }
}

// The update flow's snack bar: shown for 3 s; a newer text replaces it and
// starts the time again; an empty text shows nothing.
TEST(SnackBar, ShowsATextForThreeSeconds)
{
    FakeClock clock;
    SnackBar bar;
    bar.show(QString());
    EXPECT_FALSE(bar.shown());
    bar.show(QStringLiteral("Unable to open link"));
    EXPECT_TRUE(bar.shown());
    clock.advance(2000);
    bar.show(QStringLiteral("Update: failed"));
    EXPECT_EQ(bar.text(), QStringLiteral("Update: failed"));
    clock.advance(2999);
    EXPECT_TRUE(bar.shown());
    clock.advance(1);
    EXPECT_FALSE(bar.shown());
}
