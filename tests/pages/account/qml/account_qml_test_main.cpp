// Qt Quick tests of the account pages: the gift-card box, the top-up page,
// the help entries and the more page's tiles over view models on the
// hand-settled fake panel ("panelFake"), offscreen, reduced motion.
// "accountModels" makes the view models.
#include "color/color_scheme.h"
#include "color/material_color.h"
#include "l10n/l10n.h"
#include "pages/account/account_parts_vm.h"
#include "pages/account/account_vm.h"
#include "pages/store/content_services.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_StorePlugin)
Q_IMPORT_QML_PLUGIN(Dravik_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_CarouselPlugin)

class AccountModels : public QObject {
    Q_OBJECT
public:
    explicit AccountModels(PanelApi *api) : m_api(api) {}
    Q_INVOKABLE QObject *giftCard() { return new GiftCardRedeemVM(m_api, this); }
    Q_INVOKABLE QObject *topUp()
    {
        // The checkout never answers: the page stays submitting.
        auto checkout = [](QObject *, QString, qint64, std::optional<Json>) -> QCoro::Task<bool> {
            Promise<bool> never;
            co_return co_await never;
        };
        return new TopUpVM(m_api, this, checkout);
    }
    Q_INVOKABLE QObject *account()
    {
        AccountHooks hooks;
        return new AccountVM(m_api, this, hooks);
    }
    Q_INVOKABLE QObject *more() { return new MoreVM(m_api, this); }
    Q_INVOKABLE void setCounters(int pendingOrders, int openTickets, bool unread)
    {
        auto &state = TicketUnreadState::instance();
        state.pendingOrderCount->set(pendingOrders);
        state.openTicketCount->set(openTickets);
        state.hasUnread->set(unread);
    }

    Q_INVOKABLE void setLanguage(const QString &name) { AppLocalizations::load(LocaleId::fromName(name)); }

    // The default seed's scheme, light or dark.
    Q_INVOKABLE void setDark(bool dark)
    {
        Theme::instance()->colors()->setColors(
            MaterialColor::seededScheme(0xFF1976D2, dark ? Brightness::dark : Brightness::light, Theme::instance()->schemeVariant()));
    }

private:
    PanelApi *m_api;
};

class AccountQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("accountModels"), &m_models);
        // Where tst_AccountScreens saves its pictures; empty: it saves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("ACCOUNT_SHOT_DIR"));
    }

private:
    FakePanelApi m_panel;
    AccountModels m_models{&m_panel};
};

QUICK_TEST_MAIN_WITH_SETUP(account_qml, AccountQmlSetup)

#include "account_qml_test_main.moc"
