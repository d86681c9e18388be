#pragma once
// The subscription card in a chosen state over a stand-in panel, for the
// gallery's dashboard card page ("dashboard-cards"): "loading", "failed",
// "normal", "soon" (expiring within 7 days), "expired", "noplan".

#include "pages/dashboard/subscription_card.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class SubscriptionCardDemo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString scenario READ scenario WRITE setScenario NOTIFY scenarioChanged)
    Q_PROPERTY(UserSubscriptionCardState *state READ state CONSTANT)
public:
    explicit SubscriptionCardDemo(QObject *parent = nullptr);
    ~SubscriptionCardDemo() override;

    QString scenario() const { return m_scenario; }
    void setScenario(const QString &scenario);
    UserSubscriptionCardState *state() const { return m_state; }

signals:
    void scenarioChanged();

private:
    QString m_scenario;
    std::unique_ptr<PanelApi> m_api;
    UserSubscriptionCardState *m_state;
};
