#pragma once
// The plan detail page's view model (one page at a time): the option list
// rebuilt from the plan, the subscription cell, the second dialect's
// previews and their loading marks; the choice kept current; the previews
// loaded all at once; the header, card, notice and grid values the page draws.

#include "pages/store/payment_vm.h"
#include "pages/store/plan_detail_options.h"
#include "pages/store/plan_summary.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PlanDetailVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's opener")
    Q_PROPERTY(QString planName READ planName CONSTANT)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY stateChanged)
    Q_PROPERTY(QVariantList options READ optionsVariant NOTIFY stateChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(bool anyBadge READ anyBadge NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    // "Buy now": enabled while an option is chosen and no purchase runs.
    Q_PROPERTY(bool buying READ buying NOTIFY stateChanged)
    Q_PROPERTY(bool buyEnabled READ buyEnabled NOTIFY stateChanged)
    // The renewal gate: the banner above the buy button.
    Q_PROPERTY(bool renewBlocked READ renewBlocked NOTIFY stateChanged)
    // The coupon row and card.
    Q_PROPERTY(bool checkingCoupon READ checkingCoupon NOTIFY stateChanged)
    // "Check": some code typed (the view hands it in) and no check running.
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString couponError READ couponError NOTIFY stateChanged)
    Q_PROPERTY(bool couponApplied READ couponApplied NOTIFY stateChanged)
    Q_PROPERTY(QString couponName READ couponName NOTIFY stateChanged)
    Q_PROPERTY(QString couponSale READ couponSale NOTIFY stateChanged)
    // The payment summary card: {kind, label, value} rows.
    Q_PROPERTY(QVariantList summaryRows READ summaryRowsVariant NOTIFY stateChanged)
public:
    // Starts nothing: start() runs the after-first-frame task.
    PlanDetailVM(PlanDetail plan, DefaultOptionHints hints, PanelApi *api = nullptr, QObject *parent = nullptr);
    ~PlanDetailVM() override;

    // ---- state ----
    const PlanDetail &plan() const { return m_plan; }
    QList<PriceOption> options() const;
    const OptionChoice &choice() const { return m_choice; }
    // The previews held, as last loaded (for one coupon code).
    const QMap<qint64, PpanelOrderPre> &previews() const { return m_previews; }
    // The previews shown, summed and handed over: those loaded for the
    // applied coupon's code (none while another code's are held).
    QMap<qint64, PpanelOrderPre> shownPreviews() const;
    const std::optional<Coupon> &appliedCoupon() const { return m_appliedCoupon; }
    const QSet<qint64> &previewsLoading() const { return m_previewsLoading; }
    bool usesPpanelOrderPre() const;
    std::optional<qint64> amountToPay(const PriceOption &option) const;
    QString formatPrice(std::optional<qint64> cents) const;

    // ---- properties ----
    QString planName() const { return m_plan.name; }
    QString headerLine() const;
    QVariantList optionsVariant() const;
    int selectedIndex() const;
    QString notice() const;
    bool anyBadge() const { return anyOptionHasBadge(options()); }
    bool refreshing() const { return m_refreshing; }
    bool buying() const { return m_isBuying; }
    bool buyEnabled() const { return m_choice.selected.has_value() && !m_isBuying; }
    bool renewBlocked() const;
    // What the payment page gets for the chosen option (orderNo as given).
    std::optional<PaymentPageParams> handOver(const QString &orderNo) const;
    bool checkingCoupon() const { return m_isCheckingCoupon; }
    bool checkEnabled() const { return !m_isCheckingCoupon && m_couponInputTyped; }
    QString couponError() const { return m_couponError.value_or(QString()); }
    bool couponApplied() const { return m_appliedCoupon.has_value(); }
    QString couponName() const { return m_appliedCoupon ? m_appliedCoupon->name : QString(); }
    QString couponSale() const;
    QList<SummaryRow> summaryRows() const;
    QVariantList summaryRowsVariant() const;
    Q_INVOKABLE int columnsFor(double windowWidth) const { return optionGridColumns(windowWidth); }
    Q_INVOKABLE int rowHeightFor(double windowWidth) const { return optionGridRowHeight(optionGridColumns(windowWidth), anyBadge()); }

    // ---- actions (tasks never fail) ----
    // After the first frame: the choice for the known subscription (or a
    // fetch of it), then the previews.
    QCoro::Task<> firstFrameTask();
    QCoro::Task<> loadPpanelPrePrices(std::optional<QString> coupon = std::nullopt);
    void syncSelectedOption();
    // Refused while a refresh, a purchase or a coupon check runs, and within
    // 1.5 s of the last successful one.
    QCoro::Task<> refreshPage();
    static constexpr qint64 kRefreshSpacingMs = 1500;
    // "Buy now": the order (primary dialect), then the payment page over
    // context's navigator. Never fails.
    QCoro::Task<> handleBuyNow(QObject *context);
    // The coupon check of the input's text. Never fails.
    QCoro::Task<> checkCouponCode(QString input);

    Q_INVOKABLE void start();
    // Tapping a card; the checking reset card does not react.
    Q_INVOKABLE void selectOption(int index);
    // The frame's refresh action: ignored while one runs.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void buyNow(QObject *context = nullptr);
    Q_INVOKABLE void checkCoupon(const QString &input);
    // The coupon field's text as it is typed.
    Q_INVOKABLE void setCouponInput(const QString &input);

    // Where "Buy now" hands over (default: the payment page pushed over context).
    using PaymentOpener = std::function<void(QObject *context, PaymentPageParams params)>;
    void setPaymentOpener(PaymentOpener opener) { m_paymentOpener = std::move(opener); }

signals:
    // A coupon check ended (applied or refused): the page brings its result into view.
    void couponChecked();

private:
    bool m_couponInputTyped = false;

    PlanDetail m_plan;
    DefaultOptionHints m_hints;
    OptionChoice m_choice;
    QMap<qint64, PpanelOrderPre> m_previews;
    QSet<qint64> m_previewsLoading;
    std::optional<Coupon> m_appliedCoupon;
    bool m_refreshing = false;
    bool m_isBuying = false;
    // When the last order was refused (monotonic ms): a press just after it
    // is a click meant for the refusal's message, not a new order.
    std::optional<qint64> m_refusedAtMs;
    bool m_isCheckingCoupon = false;
    std::optional<QString> m_couponError;
    // The coupon code the held previews were loaded with ("" for none).
    QString m_previewsCoupon;
    std::optional<qint64> m_lastRefreshAtMs; // monotonic, after a successful refresh
    PaymentOpener m_paymentOpener;
};
