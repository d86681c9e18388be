/*
 * Serves the banner list to QML as list-model roles and steps through it on a timer. New banners,
 * typed or as variant maps, all pass through setBanners, which resets the rows and then decides
 * anew whether the timer should run. A hold stops the timer, while a cover leaves it running and
 * only makes its ticks idle. A tapped link has to pass the link check before the system's opener
 * gets it.
 */
#include "pages/carousel/carousel_model.h"

#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/app_seams.h"

#include <QUrl>

CarouselModel::CarouselModel(QObject *parent) : QAbstractListModel(parent) {}

CarouselModel::~CarouselModel() = default;

int CarouselModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_banners.size()); }

QVariant CarouselModel::data(const QModelIndex &index, int role) const
{
    // The list is flat, so an index with a parent, a row out of range or another model's index
    // gets an empty value here, before at() could assert on it.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Carousel &banner = m_banners.at(index.row());
    switch (role) {
    case Image: return banner.carouselImages;
    case Link: return banner.carouselAddress;
    default: return {};
    }
}

QHash<int, QByteArray> CarouselModel::roleNames() const { return {{Image, "image"}, {Link, "link"}}; }

void CarouselModel::setBanners(const QList<Carousel> &banners)
{
    // An equal list leaves early: no model reset, and the running wait is not started over.
    if (banners == m_banners)
        return;
    beginResetModel();
    m_banners = banners;
    endResetModel();
    emit bannersChanged();
    restartTimer();
}

QVariantList CarouselModel::bannersVariant() const
{
    QVariantList out;
    for (const Carousel &banner : m_banners)
        out.append(QVariantMap{{QStringLiteral("Carouselimages"), banner.carouselImages},
                               {QStringLiteral("Carouseladdress"), banner.carouselAddress}});
    return out;
}

void CarouselModel::setBannersVariant(const QVariantList &banners)
{
    QList<Carousel> list;
    for (const QVariant &entry : banners) {
        const QVariantMap map = entry.toMap();
        Carousel banner;
        banner.carouselImages = map.value(QStringLiteral("Carouselimages")).toString();
        banner.carouselAddress = map.value(QStringLiteral("Carouseladdress")).toString();
        list.append(banner);
    }
    setBanners(list);
}

void CarouselModel::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void CarouselModel::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coveredChanged();
}

bool CarouselModel::timerRunning() const { return m_timer && m_timer->isActive(); }

QList<Carousel> CarouselModel::shownBanners(const RemoteConfig &config)
{
    QList<Carousel> out;
    for (const Carousel &banner : config.carousel)
        if (!banner.carouselImages.isEmpty())
            out.append(banner);
    return out;
}

void CarouselModel::restartTimer()
{
    // Also the way to stop: with fewer than two banners, or during a hold, the call only halts the
    // timer.
    if (!autoAdvance() || m_held) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    // Created and connected once, then reused, so restarts never add a second tick connection.
    if (!m_timer) {
        m_timer = Clock::instance().createTimer(this);
        connect(m_timer.get(), &Timer::timeout, this, &CarouselModel::tick);
    }
    m_timer->stop();
    m_timer->start(kAdvanceMs);
}

void CarouselModel::tick()
{
    if (m_covered || m_held || !autoAdvance())
        return;
    // With 3 banners 0 goes to 1, 1 to 2 and 2 back to 0. An index left over from a longer list,
    // say 4, also goes to 0.
    const int next = m_currentIndex >= 0 && m_currentIndex + 1 < count() ? m_currentIndex + 1 : 0;
    setCurrentIndex(next);
    emit advanced(next);
}

void CarouselModel::press()
{
    if (m_held)
        return;
    m_held = true;
    if (m_timer)
        m_timer->stop();
    emit heldChanged();
}

void CarouselModel::release()
{
    if (!m_held)
        return;
    // Cleared before restartTimer(), which would otherwise still see the hold and leave the timer
    // stopped.
    m_held = false;
    emit heldChanged();
    restartTimer();
}

bool CarouselModel::isOpenableLink(const QString &link)
{
    // Trimmed just as openLink trims, so the text checked is the text opened. A mailto link has no
    // host, so its path is tested instead: a bare "mailto:" fails.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void CarouselModel::showError(const QString &text)
{
    if (Messenger *messenger = appSeams().messenger) {
        SnackMessage message;
        message.text = text;
        message.tone = MessageTone::error;
        messenger->show(std::move(message));
    }
}

void CarouselModel::openLink(const QString &link)
{
    if (link.isEmpty())
        return;
    const QString unable = appLocalizations().unableToOpenLink();
    if (!isOpenableLink(link)) {
        showError(unable);
        return;
    }
    UrlOpener *opener = appSeams().urlOpener;
    if (!opener || !opener->open(QUrl(link.trimmed())))
        showError(unable);
}
