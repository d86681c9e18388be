#pragma once
// The in-app payment page's rules, apart from the browser that draws it: the
// success addresses seen at every navigation, load start and load stop (the
// page closes with true at the first one), load progress for the bar only,
// main-frame errors with Retry, back through the history then the leave
// dialog, and device requests asked of the user. The view feeds the
// browser's events in and follows goBackRequested, reloadRequested,
// permissionAnswered and closeRequested.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PaymentWebViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the checkout")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // 0.0 to 1.0; only the progress bar follows it.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool progressBarVisible READ progressBarVisible NOTIFY changed)
    // Taken at the last change of the page's state, not at each progress step.
    Q_PROPERTY(bool spinnerVisible READ spinnerVisible NOTIFY changed)
    Q_PROPERTY(bool paymentHandled READ paymentHandled NOTIFY changed)
    Q_PROPERTY(bool askingLeave READ askingLeave NOTIFY changed)
    Q_PROPERTY(bool askingPermission READ askingPermission NOTIFY changed)
    Q_PROPERTY(QString permissionOrigin READ permissionOrigin NOTIFY changed)
    Q_PROPERTY(QString permissionFeature READ permissionFeature NOTIFY changed)
public:
    // The leave dialog's answers.
    enum LeaveAction { Paid = 0, Leave = 1, Cancel = 2 };
    Q_ENUM(LeaveAction)
    // Device requests, as the view names them.
    enum Feature { Camera = 0, Microphone = 1, CameraAndMicrophone = 2, Location = 3, Notifications = 4, ScreenCapture = 5, OtherDevice = 6 };
    Q_ENUM(Feature)

    explicit PaymentWebViewModel(QUrl url, QObject *parent = nullptr);

    // Lower-cased, a plain substring test for the providers' success marks.
    static bool isPaymentSuccessUrl(const std::optional<QString> &url);
    static QString featureLabel(int feature);

    QUrl url() const { return m_url; }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_errorMessage.has_value(); }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    double progress() const { return m_progress; }
    bool progressBarVisible() const { return m_loading && !m_errorMessage; }
    bool spinnerVisible() const { return m_spinner; }
    bool paymentHandled() const { return m_paymentHandled; }
    bool askingLeave() const { return m_askingLeave; }
    bool askingPermission() const { return m_permission.has_value(); }
    QString permissionOrigin() const { return m_permission ? m_permission->origin : QString(); }
    QString permissionFeature() const { return m_permission ? featureLabel(m_permission->feature) : QString(); }

    // ---- the browser's events ----
    Q_INVOKABLE void loadStarted(const QString &url);
    Q_INVOKABLE void loadProgress(int percent);
    Q_INVOKABLE void loadStopped(const QString &url);
    Q_INVOKABLE void loadFailed(bool mainFrame, const QString &kind, const QString &description);
    // Every navigation before it happens (its address may be a success mark).
    Q_INVOKABLE bool navigationRequested(const QString &url);
    // Whether the browser follows the navigation: http and https pages only;
    // a mailto address is handed to the system here, any other scheme is
    // refused (webNavigationFor).
    Q_INVOKABLE bool allowNavigation(const QString &url, bool mainFrame);
    Q_INVOKABLE void permissionRequested(const QString &origin, int feature);

    // ---- the user's actions ----
    // The back arrow and every attempt to pop the page.
    Q_INVOKABLE void back(bool canGoBack);
    // The leave dialog's answer (LeaveAction; -1 dismissed).
    Q_INVOKABLE void answerLeave(int action);
    // Retry of the error panel.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void answerPermission(bool granted);
    // The page is gone: later events change nothing.
    Q_INVOKABLE void teardown() { m_disposed = true; }

signals:
    void changed();
    void progressChanged();
    void goBackRequested();
    void reloadRequested();
    void closeRequested(bool result);
    void permissionAnswered(const QString &origin, int feature, bool granted);

private:
    void onUrlChanged(const QString &url);
    void update();

    struct Permission {
        QString origin;
        int feature = OtherDevice;
    };

    QUrl m_url;
    double m_progress = 0.0;
    bool m_loading = true;
    std::optional<QString> m_errorMessage;
    bool m_paymentHandled = false;
    bool m_spinner = true;
    bool m_askingLeave = false;
    bool m_disposed = false;
    bool m_closed = false;
    std::optional<Permission> m_permission;
    QList<Permission> m_waitingPermissions;
};
