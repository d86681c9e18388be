// The plan detail page's coupon check and payment summary.
#include "pages/store/plan_detail_vm.h"

#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QVariantMap>

// Empty without an applied coupon. With previews in use the figure comes from the chosen period's
// preview, otherwise from the coupon's own description.
QString PlanDetailVM::couponSale() const
{
    if (!m_appliedCoupon)
        return {};
    const QString symbol = shownCurrencySymbol(api());
    const QString head = appLocalizations().sale() + QStringLiteral(":");
    if (usesPpanelOrderPre()) {
        // The second dialect's check tells only what the coupon takes off one
        // unit: the card tells what it takes off the chosen period, from that
        // period's preview (nothing until it came).
        const auto q = m_choice.selected ? ppanelQuantityFromOption(*m_choice.selected) : std::nullopt;
        const auto shown = shownPreviews();
        // shownPreviews() is empty while the held previews belong to another code, so the line
        // stays blank instead of quoting a different coupon's discount.
        if (!q || !shown.contains(*q))
            return {};
        return head + QStringLiteral("-") + formatMoney(shown.value(*q).couponDiscount, symbol);
    }
    return head + m_appliedCoupon->getDiscountDescription(symbol);
}

QList<SummaryRow> PlanDetailVM::summaryRows() const
{
    if (!m_choice.selected)
        return {};
    SummaryInputs in;
    in.option = *m_choice.selected;
    // The stored choice is a copy that may lag behind the plan and previews, so the rebuilt option
    // of the same type replaces it. If that type is gone, the copy is used as it stands.
    for (const auto &o : options())
        if (o.type == in.option.type)
            in.option = o;
    in.usesPreviews = usesPpanelOrderPre();
    if (in.usesPreviews) {
        if (const auto q = ppanelQuantityFromOption(in.option)) {
            const auto shown = shownPreviews();
            if (shown.contains(*q))
                in.preview = shown.value(*q);
        }
    }
    in.coupon = m_appliedCoupon;
    in.amountToPay = amountToPay(in.option);
    in.currencySymbol = shownCurrencySymbol(api());
    return paymentSummaryRows(in);
}

// QML gets plain maps, so each row's kind travels as a string; the view must use these same
// spellings.
QVariantList PlanDetailVM::summaryRowsVariant() const
{
    QVariantList list;
    for (const auto &row : summaryRows()) {
        QString kind;
        switch (row.kind) {
        case SummaryRow::Kind::title: kind = QStringLiteral("title"); break;
        case SummaryRow::Kind::plain: kind = QStringLiteral("plain"); break;
        case SummaryRow::Kind::struck: kind = QStringLiteral("struck"); break;
        case SummaryRow::Kind::discount: kind = QStringLiteral("discount"); break;
        case SummaryRow::Kind::fee: kind = QStringLiteral("fee"); break;
        case SummaryRow::Kind::divider: kind = QStringLiteral("divider"); break;
        case SummaryRow::Kind::amount: kind = QStringLiteral("amount"); break;
        }
        list << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}};
    }
    return list;
}

QCoro::Task<> PlanDetailVM::checkCouponCode(QString input)
{
    const auto &t = appLocalizations();
    const QString code = input.trimmed();
    // This test comes before the busy test: a blank input reports its error at once and leaves an
    // applied coupon in place.
    if (code.isEmpty()) {
        m_couponError = t.couponCodeInput();
        changed();
        emit couponChecked();
        co_return;
    }
    if (m_isCheckingCoupon)
        co_return;
    PanelApi *panel = api();
    if (!panel)
        co_return;
    m_isCheckingCoupon = true;
    m_couponError.reset();
    // Remembered before the reset below, because afterwards nothing tells whether the held
    // previews may need reloading without a coupon.
    const bool hadCoupon = m_appliedCoupon.has_value();
    m_appliedCoupon.reset();
    changed();
    // The page can close while the panel is answering, so the token is tested after an await
    // before members are touched again.
    auto alive = life();
    // Previews loaded with the coupon no longer apply: load them again without one.
    if (hadCoupon && usesPpanelOrderPre() && !m_previewsCoupon.isEmpty())
        fireAndForget(loadPpanelPrePrices(QString()), QStringLiteral("plan detail previews"));
    // C++ allows no co_await inside a catch block, so the exception is kept here and handed to
    // funnelError further down. It stays null when the reply arrived but gave no coupon.
    std::exception_ptr failure;
    std::optional<Coupon> coupon;
    try {
        const Json data = co_await panel->checkCoupon(code, m_plan.id);
        coupon = Coupon::fromJson(data);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_isCheckingCoupon = false;
    if (coupon) {
        // Stored before the reload, so shownPreviews() already compares against the new code and
        // hides previews of the old one. Until the new ones arrive, discountedPrice() works from
        // the coupon itself.
        m_appliedCoupon = std::move(coupon);
        changed();
        emit couponChecked();
        if (usesPpanelOrderPre())
            co_await loadPpanelPrePrices(m_appliedCoupon->code);
        co_return;
    }
    changed();
    const std::optional<QString> text = co_await funnelError(*panel, failure);
    if (!alive)
        co_return;
    // The panel's reason when it gave one.
    m_couponError = text && !text->trimmed().isEmpty() ? *text : t.checkCouponFailed();
    changed();
    emit couponChecked();
}

void PlanDetailVM::checkCoupon(const QString &input)
{
    fireAndForget(checkCouponCode(input), QStringLiteral("plan detail coupon"));
}
