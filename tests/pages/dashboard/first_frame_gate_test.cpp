// The gate the dashboard's deferred parts wait behind, in a real window
// through the software renderer: shut while its window has drawn no frame
// with it, open after the next swapped frame, and never shut again.
#include "pages/dashboard/first_frame_gate.h"

#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>

#include <memory>

namespace {

class FirstFrameGateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void SetUp() override
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(120, 80);
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [this]() { ++frames; }, Qt::DirectConnection);
    }
    std::unique_ptr<QQuickWindow> window;
    int frames = 0;
};

TEST_F(FirstFrameGateTest, StaysShutWhileItsWindowDrawsNothingAndOpensAfterTheFirstFrame)
{
    auto *gate = new FirstFrameGate(window->contentItem());
    QSignalSpy opened(gate, &FirstFrameGate::openChanged);
    // In a window that is not shown: no frame, so the gate stays shut.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate->isOpen());
    EXPECT_EQ(opened.count(), 0);

    window->show();
    ASSERT_TRUE(testutil::waitUntil([&]() { return gate->isOpen(); }));
    EXPECT_GE(frames, 1);
    EXPECT_EQ(opened.count(), 1);

    // Later frames change nothing.
    const int before = frames;
    window->update();
    ASSERT_TRUE(testutil::waitUntil([&]() { return frames > before; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate->isOpen());
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(FirstFrameGateTest, AGateAddedToAWindowThatHasDrawnOpensAfterItsNextFrame)
{
    window->show();
    ASSERT_TRUE(testutil::waitUntil([&]() { return frames > 0; }));
    // Made outside any window, as a loaded page is, then put into the window.
    auto *gate = new FirstFrameGate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate->isOpen());
    const int before = frames;
    gate->setParentItem(window->contentItem());
    EXPECT_FALSE(gate->isOpen()) << "opens only once a frame with it is out";
    ASSERT_TRUE(testutil::waitUntil([&]() { return gate->isOpen(); }));
    EXPECT_GT(frames, before);
}

TEST_F(FirstFrameGateTest, AGateThatLeavesItsWindowBeforeAFrameWaitsForTheNextWindow)
{
    auto *gate = new FirstFrameGate(window->contentItem());
    // Taken out again before the window shows: that window's frames no longer count.
    gate->setParentItem(nullptr);
    window->show();
    ASSERT_TRUE(testutil::waitUntil([&]() { return frames > 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate->isOpen());

    QQuickWindow other;
    other.resize(80, 60);
    gate->setParentItem(other.contentItem());
    other.show();
    ASSERT_TRUE(testutil::waitUntil([&]() { return gate->isOpen(); }));
    delete gate;
}

} // namespace
