/*
 * Fills the action inputs with small callbacks that read a derived cell at the moment an action
 * asks, so an action sees the current value and not the one from connection time. The setup state
 * is the one input that is awaited; the others here answer at once. The callbacks hold the cells
 * by plain pointer but share ownership of the detection.
 */
#include "providers/actions/derived_inputs.h"

#include "providers/derived_cells.h"
#include "providers/network_detection.h"

namespace {

// The setup state of the cell's newest computation; the cell is held while
// it is awaited.
QCoro::Task<SetupState> awaitSetupState(std::shared_ptr<SetupStateCell> cell)
{
    auto waiting = cell->future();
    SetupState state = co_await std::move(waiting);
    co_return state;
}

} // namespace

void connectDerivedInputs(ActionInputs &inputs, DerivedCells &derived, std::shared_ptr<NetworkDetection> detection)
{
    DerivedCells *d = &derived;
    inputs.setupState = [d](std::optional<qint64> id) { return awaitSetupState(d->setupState(id)); };
    inputs.effectiveTestUrl = [d]() { return d->effectiveTestUrl->value(); };
    inputs.realTestUrl = [d](const std::optional<QString> &url) { return d->realTestUrl(url)->value(); };
    inputs.selectedMap = [d]() {
        SelectedMap map;
        for (const auto &[group, proxy] : d->selectedMap->value())
            map.insert(group, proxy);
        return map;
    };
    inputs.proxyName = [d](const QString &group) { return d->proxyName(group)->value(); };
    inputs.isStart = [d]() { return d->isStart->value(); };
    inputs.suspend = [d]() { return d->suspend->value(); };
    inputs.updateParams = [d]() { return d->updateParams->value(); };
    // Without a detection the check counts as idle. With one, it is idle only while there is no
    // address information and nothing is loading.
    inputs.ipCheckIdle = [detection]() {
        if (!detection)
            return true;
        const NetworkDetectionState &state = detection->value();
        return !state.ipInfo && !state.isLoading;
    };
}
