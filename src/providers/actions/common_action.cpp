/*
 * Reads the current and total traffic from the core into the runtime cells, flips one tray setting
 * and passes update-check results on. A failed read is logged and turned into none, so one failure
 * does not cost the other value. The m_reading flag keeps a second pair of reads from starting
 * while the first is still out.
 */
#include "providers/actions/common_action.h"

#include "core/core_controller.h"
#include "core/core_method.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "providers/state_container.h"

namespace {

// The traffic the read gives, or none when it failed (logged).
QCoro::Task<std::optional<Traffic>> readTraffic(QCoro::Task<Traffic> reading)
{
    try {
        const Traffic traffic = co_await std::move(reading);
        co_return traffic;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        commonPrint().log(QStringLiteral("updateTraffic error: ") + exceptionText(error), coreFailureLogLevel(error));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> CommonAction::updateTraffic()
{
    if (m_reading)
        co_return;
    m_reading = true;
    std::exception_ptr error;
    try {
        const bool onlyProxy = m_env.state->settings.appSetting->value().onlyStatisticsProxy;
        // Both reads are under way before either is awaited.
        auto rateReading = readTraffic(m_env.core->getTraffic(onlyProxy));
        auto totalReading = readTraffic(m_env.core->getTotalTraffic(onlyProxy));
        const std::optional<Traffic> rate = co_await guarded(m_env.life, std::move(rateReading));
        const std::optional<Traffic> total = co_await guarded(m_env.life, std::move(totalReading));
        // A failed read adds no point and leaves the stored total as it was, instead of writing a
        // zero.
        if (rate)
            m_env.state->runtime.traffics->addTraffic(*rate);
        if (total)
            m_env.state->runtime.totalTraffic->set(*total);
    } catch (...) {
        // The error is held until m_reading is cleared; with the flag left set, each later call
        // would return at once.
        error = std::current_exception();
    }
    m_reading = false;
    if (error)
        std::rethrow_exception(error);
}

void CommonAction::updateSpeedStatistics()
{
    auto &cell = *m_env.state->settings.appSetting;
    AppSettingProps props = cell.value();
    props.showTrayTitle = !props.showTrayTitle;
    cell.set(props);
}

QCoro::Task<> CommonAction::checkUpdateResultHandle(Json result)
{
    if (!m_env.inputs.checkUpdateResult)
        co_return;
    auto handling = m_env.inputs.checkUpdateResult(std::move(result), true);
    co_await guarded(m_env.life, std::move(handling));
}
