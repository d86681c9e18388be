#pragma once
// The smaller parts of the account centre: the gift-card box, the balance
// top-up page, the more-links page and the busy state of a sheet with its
// own refresh action.

#include "common/panel/more_links.h"
#include "l10n/status_text.h"
#include "models/payment.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// ---- gift card ----

class GiftCardRedeemVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY stateChanged)
    Q_PROPERTY(bool redeeming READ redeeming NOTIFY stateChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
public:
    GiftCardRedeemVM() : GiftCardRedeemVM(static_cast<PanelApi *>(nullptr)) {}
    explicit GiftCardRedeemVM(PanelApi *api, QObject *parent = nullptr) : PanelViewModel(api, parent) {}

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool redeeming() const { return m_redeeming; }
    QString code() const { return m_code; }
    void setCode(const QString &code);

    // Never fails.
    QCoro::Task<> redeemGiftCard();
    Q_INVOKABLE void redeem();

signals:
    void codeChanged();
    // After each accepted code.
    void redeemSucceeded();

private:
    bool m_expanded = false;
    bool m_redeeming = false;
    QString m_code;
};

// ---- balance top-up ----

class TopUpVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountChanged)
    // {id, name, selected, feeLabel (empty without a fee), iconUrl}
    Q_PROPERTY(QVariantList methods READ methodRows NOTIFY stateChanged)
    Q_PROPERTY(QString minAmountText READ minAmountText NOTIFY stateChanged)
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY amountChanged)
    Q_PROPERTY(QString amountValueText READ amountValueText NOTIFY amountChanged)
    Q_PROPERTY(bool feeShown READ feeShown NOTIFY amountChanged)
    Q_PROPERTY(QString feeText READ feeText NOTIFY amountChanged)
    Q_PROPERTY(QString payText READ payText NOTIFY amountChanged)
    // The submit bar's rows: none without a valid amount; the amount alone,
    // or with the fee and the amount to pay when a fee applies.
    // {label, value, tier}: tier 0 the amount, 1 the fee, 2 the amount to pay.
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY amountChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY amountChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY amountChanged)
public:
    // The checkout of a created order: true when paid. instructions: the
    // second dialect's checkout data, none in the primary dialect (the
    // checkout then asks the panel for them). Empty: PaymentCheckoutRunner
    // over the page's context and this model's panel.
    using CheckoutRun = std::function<QCoro::Task<bool>(QObject *context, QString tradeNo, qint64 methodId, std::optional<Json> instructions)>;

    TopUpVM() : TopUpVM(static_cast<PanelApi *>(nullptr)) {}
    explicit TopUpVM(PanelApi *api, QObject *parent = nullptr, CheckoutRun checkout = {});

    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString balanceText() const { return formatPrice(m_balanceCents); }
    QString symbol() const;
    QString amountText() const { return m_amountText; }
    // Runs the input filter; the text kept may differ from the one given.
    void setAmountText(const QString &text);
    std::optional<qint64> amountCents() const { return m_amountCents; }
    const QList<PaymentMethod> &methods() const { return m_methods; }
    QVariantList methodRows() const;
    std::optional<qint64> selectedMethodId() const;
    QString minAmountText() const;
    bool summaryShown() const;
    QString amountValueText() const;
    bool feeShown() const;
    QString feeText() const;
    QString payText() const;
    QVariantList summaryRows() const;
    QString buttonText() const;
    bool canSubmit() const;
    QString formatPrice(qint64 cents) const;

    // Never fail.
    QCoro::Task<> load();
    QCoro::Task<> submit(QObject *context);

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectMethod(qint64 id);
    Q_INVOKABLE void submitFrom(QObject *context);

signals:
    void amountChanged();
    // A paid top-up while the page is shown: close with true.
    void closeWithResult(bool paid);

private:

    CheckoutRun m_checkout;
    bool m_started = false;
    bool m_loading = true;
    bool m_submitting = false;
    std::optional<QString> m_errorMessage;
    QList<PaymentMethod> m_methods;
    std::optional<PaymentMethod> m_selected;
    qint64 m_balanceCents = 0;
    QString m_amountText;
    std::optional<qint64> m_amountCents;
};

// ---- more links ----

class MoreVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // As CarouselBanner.items takes them: {"Carouselimages", "Carouseladdress"}.
    Q_PROPERTY(QVariantList banners READ bannerRows NOTIFY stateChanged)
    // {name, count, links: [{text, icon, link}]}, groups without shown links left out
    Q_PROPERTY(QVariantList groups READ groupRows NOTIFY stateChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY stateChanged)
public:
    enum View { Loading = 0, Error = 1, Content = 2, Empty = 3 };
    Q_ENUM(View)
    static constexpr qint64 kRefreshGuardMs = 1000;
    static constexpr qint64 kRefreshMessageMs = 1500;

    MoreVM() : MoreVM(static_cast<PanelApi *>(nullptr)) {}
    explicit MoreVM(PanelApi *api, QObject *parent = nullptr) : PanelViewModel(api, parent) {}

    int view() const;
    // The failure in the language of the moment.
    QString errorText() const { return m_errorText ? m_errorText->text() : QString(); }
    QVariantList bannerRows() const;
    QVariantList groupRows() const;
    bool showHint() const;

    // Never fail.
    QCoro::Task<> loadMoreConfig();
    void loadCarouselData();
    QCoro::Task<> refreshWithDebounce();
    QCoro::Task<> pullToRefresh();

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pull();
    Q_INVOKABLE void openLink(const QString &address);

    Q_INVOKABLE int tilesPerRow(double width) const;

private:
    void log(const QString &line);

    bool m_started = false;
    bool m_loading = true;
    bool m_bannersLoading = true;
    std::optional<MoreLinkConfig> m_groups;
    std::optional<StatusText> m_errorText;
    std::optional<qint64> m_lastRefreshMs;
    QList<Carousel> m_banners;
};

// ---- a sheet with its own refresh action ----

// One refresh at a time; the busy mark clears when the refresh ends, also
// after a failure.
class RefreshableSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    using Refresh = std::function<QCoro::Task<>()>;
    explicit RefreshableSheetState(QObject *parent = nullptr) : QObject(parent) {}

    bool refreshing() const { return m_refreshing; }
    void setRefresh(Refresh refresh) { m_refresh = std::move(refresh); }
    // Never fails; does nothing while a refresh runs.
    QCoro::Task<> run();
    Q_INVOKABLE void refresh();

signals:
    void refreshingChanged();
    // Asked when no C++ refresh is set: QML runs the page's own and calls done().
    void refreshRequested();

public slots:
    void done();

private:
    bool m_refreshing = false;
    Refresh m_refresh;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~RefreshableSheetState() override { *m_alive = false; }
};
