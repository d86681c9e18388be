#pragma once
// The remote configuration as the cells see it. The account client owns the
// full record and its loading; until it exists this holds the fields the
// cells read, and the holder below stands in for the service that keeps it.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

struct RemoteConfig {
    // "TestUrl": the service's delay-test address.
    QString testUrl;
    // "PrimaryColor": the service's theme colour text.
    QString primaryColor;
    // "SubscribeUa": the User-Agent of subscription downloads.
    QString subscribeUa;
    // "More": the text of the "more" page ("" when absent).
    QString more;
    // "Carousel": the "Carouselimages" text of each item.
    QStringList carouselImages;
    // "Store": 0 hides the plans page; 1 when absent.
    int store = 1;
    bool operator==(const RemoteConfig &) const = default;
};

// Keeps the current remote configuration and announces every change.
class RemoteConfigHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<RemoteConfig> &current() const { return m_current; }
    void setCurrent(std::optional<RemoteConfig> config)
    {
        m_current = std::move(config);
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<RemoteConfig> m_current;
};
