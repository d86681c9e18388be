// Shared entry point of the test executables: an application object so that
// event loops, timers, sockets and processes work inside tests.
#include <gtest/gtest.h>

#if defined(DRAVIK_TEST_WIDGETS)
// The application object the app itself makes: Qt's test helpers take the
// application for the widgets kind whenever the program links widgets.
#include <QApplication>
using TestApp = QApplication;
#elif defined(DRAVIK_TEST_GUI)
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char **argv)
{
#ifdef DRAVIK_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
