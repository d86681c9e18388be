#pragma once
// The about page's model: the version badge's text, the user's update check
// (through the error funnel, then handed to the shell's update flow, never
// after the page has gone) and the developer-mode gesture.

#include "foundation/json.h"
#include "pages/about/developer_mode_detector.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the page needs of the application.
struct AboutSeams {
    std::function<QString()> version;
    // The update source's answer: none for no newer version (or a failed
    // request), else the update record.
    std::function<QCoro::Task<std::optional<Json>>()> checkForUpdate;
    // The shell's handling of a check the user started.
    std::function<QCoro::Task<>(std::optional<Json>)> checkUpdateResultHandle;
    // Sets the application setting developerMode (the rest unchanged).
    std::function<void()> enableDeveloperMode;
    std::function<void(const QString &)> toast;
};

class AboutPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(DeveloperModeDetector *detector READ detector CONSTANT)
public:
    explicit AboutPageModel(QObject *parent = nullptr);
    AboutPageModel(AboutSeams seams, QObject *parent = nullptr);
    ~AboutPageModel() override;

    // The seams of pages made from QML.
    static void setDefaultSeams(AboutSeams seams);

    // "V" immediately followed by the version.
    QString versionText() const;
    bool checking() const { return m_checking; }
    DeveloperModeDetector *detector() { return &m_detector; }

    // "Check for updates"; a tap while a check runs is ignored.
    Q_INVOKABLE void checkUpdate();
    // The page is leaving: a running check hands nothing on afterwards.
    Q_INVOKABLE void detach();

    QCoro::Task<> runCheck();

signals:
    void checkingChanged();

private:
    static QCoro::Task<> check(QPointer<AboutPageModel> self, AboutSeams seams);
    bool alive() const { return !m_detached; }
    void setChecking(bool on);
    void onGestureDone();

    AboutSeams m_seams;
    DeveloperModeDetector m_detector;
    bool m_checking = false;
    bool m_detached = false;
};
