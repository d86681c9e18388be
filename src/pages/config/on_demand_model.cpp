/*
 * Serves the excluded Wi-Fi names as list rows, with a selection and the location permission
 * beside them. Edits never touch the rows directly: they go to the excludeSSIDs cell, whose
 * watcher calls reload() to refresh m_names, the copy the rows are read from. The selection sits
 * in a cell of its own and holds names, not row numbers, so it still fits after a move. The
 * permission request runs as a coroutine that may outlive the model.
 */
#include "pages/config/on_demand_model.h"

#include "foundation/async.h"
#include "foundation/identifiers.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "widgets/decoration_list_model.h"
#include "widgets/dialogs.h"

#include <QPointer>

OnDemandModel::OnDemandModel(QObject *parent) : OnDemandModel(ConfigSources::current(), parent) {}

OnDemandModel::OnDemandModel(std::shared_ptr<ConfigSources> sources, QObject *parent)
    : QAbstractListModel(parent), m_sources(std::move(sources)), m_key(uniqueId())
{
    // Looked up by this model's unique id, so two open models do not share a selection. It has to
    // be set before the watcher below is attached to it.
    m_selection = m_sources->selection(m_key);
    m_names = *m_sources->excludeSSIDs->value();
    cells::watchWhileAlive(this, m_sources->excludeSSIDs, [this]() { reload(); });
    cells::watchWhileAlive(this, m_selection, [this]() {
        // The cell does not say which names changed, so all rows are told, for the Selected role
        // only. An empty list has no last row to name.
        if (!m_names.isEmpty())
            emit dataChanged(index(0), index(int(m_names.size()) - 1), {Selected});
        emit selectionChanged();
    });
    cells::watchWhileAlive(this, m_sources->locationPermission, [this]() { emit permissionChanged(); });
}

OnDemandModel::~OnDemandModel() = default;

int OnDemandModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_names.size()); }

QVariant OnDemandModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case Name: return name;
    case RowId: return index.row();
    case Value: return QString();
    case Selected: return selection().contains(name);
    case Position: {
        return int(itemPositionOf(index.row(), int(m_names.size())));
    }
    default: return {};
    }
}

QHash<int, QByteArray> OnDemandModel::roleNames() const
{
    return {{Name, "text"}, {Selected, "selected"}, {Position, "position"}, {RowId, "rowId"}, {Value, "value"}};
}

bool OnDemandModel::selecting() const { return !selection().isEmpty(); }

bool OnDemandModel::granted() const { return m_sources->locationPermission->value() == WifiSsidPermission::granted; }

QSet<QString> OnDemandModel::selection() const { return *m_selection->value(); }

void OnDemandModel::setSelection(QSet<QString> selection) { m_selection->set(cells::share(std::move(selection))); }

void OnDemandModel::reload()
{
    const QStringList next = *m_sources->excludeSSIDs->value();
    // An equal list ends here, which spares the view a reset that would rebuild its rows.
    if (next == m_names)
        return;
    // Short lists: the rows are laid out again as a whole.
    beginResetModel();
    // Has to happen between the begin and end calls, as the view may not read rows while they
    // change.
    m_names = next;
    endResetModel();
    emit listChanged();
}

QString OnDemandModel::ssidError(const QStringList &list, const QString &text, const QVariant &editing) const
{
    // An undefined or null value from QML means that no name is being edited; an empty string
    // would count as a name.
    const std::optional<QString> edited = editing.isValid() && !editing.isNull() ? std::optional(editing.toString()) : std::nullopt;
    return configrules::ssidError(list, text, edited);
}

void OnDemandModel::submit(const QVariant &editing, const QVariant &text)
{
    const std::optional<QString> edited = editing.isValid() && !editing.isNull() ? std::optional(editing.toString()) : std::nullopt;
    const std::optional<QString> typed = text.isValid() && !text.isNull() ? std::optional(text.toString()) : std::nullopt;
    // Works on the list the cell holds at this moment rather than on m_names. The return type is
    // spelled out because the lambda returns both nullopt and a shared list.
    m_sources->excludeSSIDs->update([&](const cells::Shared<QStringList> &list) -> std::optional<cells::Shared<QStringList>> {
        auto next = configrules::ssidsAfterSubmit(*list, edited, typed);
        if (!next)
            return std::nullopt;
        return cells::share(std::move(*next));
    });
}

void OnDemandModel::toggleName(const QString &name) { setSelection(configrules::toggledSelection(selection(), name)); }

void OnDemandModel::toggleSelected(int row)
{
    // A row number from the view may be out of date after a reload, and at() requires a valid
    // index.
    if (row >= 0 && row < m_names.size())
        toggleName(m_names.at(row));
}

void OnDemandModel::selectAll() { setSelection(configrules::selectAllToggled(selection(), m_names)); }

void OnDemandModel::deleteSelected()
{
    const QSet<QString> selected = selection();
    m_sources->excludeSSIDs->update([&](const cells::Shared<QStringList> &list) {
        return cells::share(configrules::withoutSelected(*list, selected));
    });
    // Without this the deleted names would stay in the set and selecting() would remain true with
    // no row showing it.
    setSelection({});
}

void OnDemandModel::move(int from, int to)
{
    // Dropping a row where it was writes nothing to the cell.
    if (from == to)
        return;
    m_sources->excludeSSIDs->update([&](const cells::Shared<QStringList> &list) {
        return cells::share(configrules::movedSsid(*list, from, to));
    });
}

// The first back press with names selected clears them and returns true; the next finds none and
// returns false, leaving the press to the caller.
bool OnDemandModel::handleBack()
{
    if (!selecting())
        return false;
    setSelection({});
    return true;
}

void OnDemandModel::requestPermission() { fireAndForget(runPermissionRequest(), QStringLiteral("location permission")); }

namespace {

void showLocationGuide()
{
    const AppLocalizations &t = appLocalizations();
    MessageOptions options;
    options.title = t.locationPermissionRequired();
    options.cancelable = false;
    // The lambda captures nothing and takes its values as parameters, because the lambda object is
    // gone once this statement ends while the coroutine still needs them. Escaping comes before
    // the line breaks are put in, or the break tags would be escaped too.
    fireAndForget(
        [](QString text, MessageOptions o) -> QCoro::Task<> { co_await Dialogs::showMessage(std::move(text), o); }(
            // The message is styled text: its five lines kept as breaks.
            t.locationPermissionGuide().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")), options),
        QStringLiteral("location guide"));
}

} // namespace

QCoro::Task<> OnDemandModel::runPermissionRequest()
{
    QPointer<OnDemandModel> page(this);
    // Holds the cells alive through the await even if the model is deleted meanwhile.
    std::shared_ptr<ConfigSources> sources = m_sources;
    const WifiSsidPermission current = sources->locationPermission->value();
    if (current == WifiSsidPermission::granted)
        co_return;
    // The system is not asked again in this state; the guide is shown instead.
    if (current == WifiSsidPermission::permanentlyDenied) {
        showLocationGuide();
        co_return;
    }
    WifiSsidPermission answer = WifiSsidPermission::denied;
    try {
        answer = co_await sources->requestPermission();
    } catch (const std::exception &error) {
        // An answer outside the three states: nothing changes, nothing shown.
        commonPrint().log(QStringLiteral("location permission request failed: ") + QString::fromUtf8(error.what()),
                          LogLevel::warning);
        co_return;
    }
    // Stored before the page is checked: the answer belongs to the shared cell and counts even if
    // the page has closed. Only the dialogs below depend on the page.
    sources->locationPermission->set(answer);
    if (!page)
        co_return;
    switch (configrules::followUpFor(answer)) {
    case configrules::LocationPermissionFollowUp::none: break;
    case configrules::LocationPermissionFollowUp::showDeniedMessage: {
        const AppLocalizations &t = appLocalizations();
        MessageOptions options;
        options.title = t.locationPermissionRequired();
        options.confirmText = t.go();
        co_await Dialogs::showMessage(t.locationPermissionDeniedMessage(), options);
        break;
    }
    case configrules::LocationPermissionFollowUp::openSettings: showLocationGuide(); break;
    }
}
