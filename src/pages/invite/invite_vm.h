#pragma once
// The invite page: codes, statistics and account loaded in turn; the code
// list with creation (3 s guard), copy and the QR dialog; the commission
// records loaded the first time their tab is chosen; and the Withdraw and
// Transfer actions with their dialogs (2 s guard and a busy flag each).
// The dialogs are state of this model: the page draws them from it.

#include "foundation/async.h"
#include "models/invite_code.h"
#include "models/user_info.h"
#include "pages/invite/invite_qr.h"
#include "pages/invite/keyed_row_model.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class InviteVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    // ---- page ----
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(bool hasData READ hasData NOTIFY stateChanged)
    // The page: loading, then the failure, then no data, then the cards and tabs.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool pullRefreshing READ pullRefreshing NOTIFY stateChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY stateChanged)
    // ---- account and statistics cards ----
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY stateChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY stateChanged)
    Q_PROPERTY(QString commissionBalanceText READ commissionBalanceText NOTIFY stateChanged)
    Q_PROPERTY(QStringList statTexts READ statTexts NOTIFY stateChanged)
    // ---- codes ----
    Q_PROPERTY(KeyedRowModel *codes READ codes CONSTANT)
    Q_PROPERTY(int codeCount READ codeCount NOTIFY stateChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY stateChanged)
    // ---- commission records ----
    Q_PROPERTY(KeyedRowModel *commissions READ commissions CONSTANT)
    Q_PROPERTY(bool loadingCommissions READ isLoadingCommissions NOTIFY stateChanged)
    Q_PROPERTY(QString commissionError READ commissionErrorText NOTIFY stateChanged)
    Q_PROPERTY(int commissionCount READ commissionCount NOTIFY stateChanged)
    // The records tab: loading, then the failure, then none, then the list.
    Q_PROPERTY(int commissionView READ commissionView NOTIFY stateChanged)
    // ---- Withdraw and Transfer ----
    Q_PROPERTY(bool withdrawing READ isWithdrawing NOTIFY busyChanged)
    Q_PROPERTY(bool transferring READ isTransferring NOTIFY busyChanged)
    // The second dialect's servers have no transfer to the balance: not offered there.
    Q_PROPERTY(bool transferOffered READ transferOffered NOTIFY stateChanged)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString dialogBalanceLine READ dialogBalanceLine NOTIFY stateChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbolText NOTIFY stateChanged)
    Q_PROPERTY(bool withdrawDialogOpen READ withdrawDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QStringList withdrawMethods READ withdrawMethods NOTIFY dialogChanged)
    // No list of methods: one free text names the method and the account.
    Q_PROPERTY(bool withdrawFreeText READ withdrawFreeText NOTIFY dialogChanged)
    Q_PROPERTY(QString accountPlaceholder READ accountPlaceholder NOTIFY dialogChanged)
    Q_PROPERTY(int selectedMethod READ selectedMethod NOTIFY dialogChanged)
    Q_PROPERTY(QString accountError READ accountError NOTIFY dialogChanged)
    Q_PROPERTY(bool withdrawSubmitting READ withdrawSubmitting NOTIFY dialogChanged)
    Q_PROPERTY(bool transferDialogOpen READ transferDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(bool transferSubmitting READ transferSubmitting NOTIFY dialogChanged)
    // ---- QR dialog ----
    Q_PROPERTY(bool qrDialogOpen READ qrDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString qrLink READ qrLink NOTIFY dialogChanged)
    Q_PROPERTY(QImage qrImage READ qrImage NOTIFY dialogChanged)
    Q_PROPERTY(bool qrFailed READ qrFailed NOTIFY dialogChanged)
public:
    static constexpr qint64 kCreateGuardMs = 3000;
    static constexpr qint64 kActionGuardMs = 2000;
    static constexpr qint64 kTooFrequentMessageMs = 1000;
    static constexpr int kMaxCodes = 10;
    enum View { Loading = 0, Error = 1, Empty = 2, Content = 3 };
    Q_ENUM(View)

    // QML: over the run's panel.
    InviteVM() : InviteVM(static_cast<PanelApi *>(nullptr)) {}
    explicit InviteVM(PanelApi *api, QObject *parent = nullptr);
    ~InviteVM() override;

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasData() const { return m_response.has_value(); }
    int view() const;
    int commissionView() const;
    bool refreshEnabled() const { return !m_isLoading && !m_isLoadingCommissions; }
    bool pullRefreshing() const { return m_pullRefreshing; }
    int currentTab() const { return m_currentTab; }
    bool hasAccount() const { return m_userInfo.has_value(); }
    QString balanceText() const;
    QString commissionBalanceText() const;
    // inviteCount, commissionRate, totalCommission, pendingCommission.
    QStringList statTexts() const;
    KeyedRowModel *codes() { return &m_codes; }
    int codeCount() const { return int(m_codes.rowCount()); }
    bool canCreate() const { return codeCount() < kMaxCodes; }
    KeyedRowModel *commissions() { return &m_commissions; }
    bool isLoadingCommissions() const { return m_isLoadingCommissions; }
    const std::optional<QString> &commissionError() const { return m_commissionError; }
    QString commissionErrorText() const { return m_commissionError.value_or(QString()); }
    bool commissionsLoaded() const { return m_commissionResponse.has_value(); }
    int commissionCount() const { return int(m_commissions.rowCount()); }

    bool isWithdrawing() const { return m_isWithdrawing; }
    bool isTransferring() const { return m_isTransferring; }
    // An account is held and its commission balance is not 0.
    bool actionsEnabled() const { return m_userInfo && m_userInfo->commissionBalance != 0; }
    bool transferOffered() const;
    bool withdrawFreeText() const { return m_withdrawFreeText; }
    QString accountPlaceholder() const;
    QString dialogBalanceLine() const;
    QString currencySymbolText() const;
    bool withdrawDialogOpen() const { return m_withdrawOpen; }
    QStringList withdrawMethods() const { return m_methods; }
    int selectedMethod() const { return m_selectedMethod; }
    QString accountError() const { return m_accountError; }
    bool withdrawSubmitting() const { return m_withdrawSubmitting; }
    bool transferDialogOpen() const { return m_transferOpen; }
    bool transferSubmitting() const { return m_transferSubmitting; }
    bool qrDialogOpen() const { return m_qrOpen; }
    QString qrLink() const { return m_qrLink; }
    QImage qrImage() const { return m_qrImage; }
    bool qrFailed() const { return m_qrOpen && m_qrImage.isNull(); }
    QString qrCode() const { return m_qrCode; }

    // ---- flows (never fail) ----
    QCoro::Task<> fetchData();
    QCoro::Task<> fetchCommissionRecords();
    QCoro::Task<> createInviteCode();
    // The page's pull: the page data, then the records when they were loaded.
    QCoro::Task<> handlePullRefresh();
    QCoro::Task<> handleWithdrawButtonClick();
    QCoro::Task<> handleTransferButtonClick();
    QCoro::Task<> submitWithdraw(QString account);
    QCoro::Task<> submitTransfer(QString amount);

    // ---- invokables ----
    // The first load; the page calls it once shown.
    Q_INVOKABLE void start();
    // Retry of the page's error view and the code list's pull.
    Q_INVOKABLE void reload();
    // The title bar's refresh button.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pullRefresh();
    Q_INVOKABLE void reloadCommissions();
    // The tab selector settled on index (a change of tab; the same tab again does nothing).
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void createCode();
    Q_INVOKABLE void copyCode(const QString &code);
    // Opens the QR dialog for code in the theme's colours.
    Q_INVOKABLE void openQr(const QString &code, bool dark, const QColor &surface, const QColor &outline);
    Q_INVOKABLE void closeQr();
    Q_INVOKABLE void saveQr();
    Q_INVOKABLE void withdraw();
    Q_INVOKABLE void transfer();
    Q_INVOKABLE void selectMethod(int index);
    // The account input changed: a shown error goes.
    Q_INVOKABLE void accountEdited();
    Q_INVOKABLE void confirmWithdraw(const QString &account);
    Q_INVOKABLE void confirmTransfer(const QString &amount);
    // Cancel or a tap outside; refused while a request runs.
    Q_INVOKABLE void closeWithdrawDialog();
    Q_INVOKABLE void closeTransferDialog();

signals:
    void busyChanged();
    void dialogChanged();

private:
    // A dialog's flags and texts for runDialogSubmission.
    struct DialogSubmission {
        bool *open;
        bool *submitting;
        Promise<> *closed;
        QString successText;
        QString failedText;
        QString separator;
    };
    QCoro::Task<> runDialogSubmission(DialogSubmission dialog, QCoro::Task<bool> action);

    void dialogsChanged();
    void setBusy(bool &flag, bool on);
    QCoro::Task<> runGuardedButton(std::optional<qint64> &lastPressMs, bool &busy, QCoro::Task<> (InviteVM::*flow)(), const char *what);
    QCoro::Task<> showWithdrawDialog();
    QCoro::Task<> showTransferDialog();
    void fillCodes();
    void fillCommissions();
    QString money(qint64 cents) const;

    KeyedRowModel m_codes;
    KeyedRowModel m_commissions;
    bool m_started = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    std::optional<InviteCodeResponse> m_response;
    std::optional<UserInfo> m_userInfo;
    std::optional<qint64> m_lastCreateMs;
    int m_currentTab = 0;
    bool m_pullRefreshing = false;

    bool m_isLoadingCommissions = false;
    std::optional<QString> m_commissionError;
    std::optional<CommissionRecordsResponse> m_commissionResponse;

    std::optional<qint64> m_lastWithdrawMs;
    std::optional<qint64> m_lastTransferMs;
    bool m_isWithdrawing = false;
    bool m_isTransferring = false;

    bool m_withdrawOpen = false;
    bool m_withdrawFreeText = false;
    QStringList m_methods;
    int m_selectedMethod = 0;
    QString m_accountError;
    bool m_withdrawSubmitting = false;
    Promise<> m_withdrawClosed;
    bool m_transferOpen = false;
    bool m_transferSubmitting = false;
    Promise<> m_transferClosed;

    bool m_qrOpen = false;
    QString m_qrCode;
    QString m_qrLink;
    QImage m_qrImage;
};
