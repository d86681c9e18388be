#pragma once
// The snapshot of runtime values every run starts with. Start-up builds one
// and hands it to the actions layer, which seeds one runtime state cell per
// field, in field order. Nothing of it is stored.

#include "foundation/fixed_list.h"
#include "models/core_messages.h"
#include "models/runtime.h"
#include "models/view_state.h"

#include <QSizeF>

// Text forms of the bounded lists and of sizes.
template <typename T>
struct FixedListTextCodec {
    static QString text(const FixedList<T> &v)
    {
        return QStringLiteral("FixedList(capacity: %1, size: %2)").arg(v.capacity()).arg(v.size());
    }
};
struct SizeTextCodec {
    static QString text(const QSizeF &v)
    {
        return QStringLiteral("Size(%1, %2)").arg(rec::doubleText(v.width()), rec::doubleText(v.height()));
    }
};

struct AppState {
    static constexpr qsizetype kRequestsCapacity = 2000;
    static constexpr qsizetype kLogsCapacity = 5000;
    static constexpr qsizetype kTrafficsCapacity = 30;

    bool init = false;
    bool backBlock = false;
    PageLabel currentPageLabel = PageLabel::dashboard;
    QList<Package> packages;
    int sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0;
    DelayMap delayMap;
    QList<Group> groups;
    Brightness systemBrightness = Brightness::light;
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    FixedList<TrackerInfo> requests{kRequestsCapacity};
    int version = 0;
    FixedList<Log> logs{kLogsCapacity};
    FixedList<Traffic> traffics{kTrafficsCapacity};
    Traffic totalTraffic;
    TunAuthorizationState authorizedTunEnable = TunAuthorizationState::none;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

    static constexpr auto fields()
    {
        using R = AppState;
        return std::tuple{
            rec::field("init", &R::init),
            rec::field("backBlock", &R::backBlock),
            rec::field("currentPageLabel", &R::currentPageLabel),
            rec::field("packages", &R::packages),
            rec::field("sortNum", &R::sortNum),
            rec::field<SizeTextCodec>("viewSize", &R::viewSize),
            rec::field("sideWidth", &R::sideWidth),
            rec::field("delayMap", &R::delayMap),
            rec::field("groups", &R::groups),
            rec::field("systemBrightness", &R::systemBrightness),
            rec::field("runTime", &R::runTime),
            rec::field("providers", &R::providers),
            rec::field("localIp", &R::localIp),
            rec::field<FixedListTextCodec<TrackerInfo>>("requests", &R::requests),
            rec::field("version", &R::version),
            rec::field<FixedListTextCodec<Log>>("logs", &R::logs),
            rec::field<FixedListTextCodec<Traffic>>("traffics", &R::traffics),
            rec::field("totalTraffic", &R::totalTraffic),
            rec::field("authorizedTunEnable", &R::authorizedTunEnable),
            rec::field("systemUiOverlayStyle", &R::systemUiOverlayStyle),
            rec::field("coreStatus", &R::coreStatus),
        };
    }
    DRAVIK_RECORD(AppState)

    // The values of a fresh start: the given system brightness and operating
    // system major version, everything else at its start value, with the three
    // bounded lists made new.
    static AppState initial(Brightness systemBrightness, int osMajorVersion)
    {
        AppState state;
        state.systemBrightness = systemBrightness;
        state.version = osMajorVersion;
        return state;
    }
};
