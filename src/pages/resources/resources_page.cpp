/*
 * Backs the resources page with two models: a list of geo data files and the page object that owns
 * and feeds it. The page applies the current settings and updating marks once, then cell watchers
 * pass on later changes row by row. User actions travel the other way, through the functions and
 * cells in ResourcesSeams, and the setters leave the change signal to the watchers. Rows are built
 * once from shownResources() and keep that order, so one row number is valid for both lists.
 */
#include "pages/resources/resources_page.h"
#include "l10n/follow_language.h"

#include "common/global_state.h"
#include "foundation/async.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "widgets/dialogs.h"

#include <QDir>

namespace {
// Returned by reference so that setDefaultSeams can replace the contents. A model copies the seams
// when it is constructed, so a later replacement reaches only models made after it.
ResourcesSeams &defaultResourcesSeams()
{
    static ResourcesSeams seams;
    return seams;
}
} // namespace

// ---- rows ----

GeoResourceRows::GeoResourceRows(QObject *parent) : QAbstractListModel(parent)
{
    followLanguage(this);
    for (GeoResource resource : geo_rules::shownResources())
        m_rows.append(Row{resource, std::nullopt, QString(), false});
}

int GeoResourceRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant GeoResourceRows::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, one of another model or a row past the end, so the unguarded
    // lookup below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Name: return enumName(row.resource);
    // Missing chips mean there is no file: HasFile is then false and both chip texts are empty.
    case HasFile: return row.chips.has_value();
    case SizeText: return row.chips ? row.chips->size : QString();
    case AgeText: return row.chips ? row.chips->age : QString();
    case Url: return row.url;
    case HasUrl: return !row.url.isEmpty();
    case Updating: return row.updating;
    default: return {};
    }
}

QHash<int, QByteArray> GeoResourceRows::roleNames() const
{
    return {{Name, "name"}, {HasFile, "hasFile"}, {SizeText, "sizeText"}, {AgeText, "ageText"},
            {Url, "url"},   {HasUrl, "hasUrl"},   {Updating, "updating"}};
}

// No role list is given, which tells views that every role of the row may have changed. HasFile
// and HasUrl are derived from other fields, so they need no signal of their own.
void GeoResourceRows::changed(int row) { emit dataChanged(index(row), index(row)); }

void GeoResourceRows::readFiles(const QString &homeDir)
{
    for (int row = 0; row < m_rows.size(); ++row)
        readFile(row, homeDir);
}

// Compares the formatted chips, not raw bytes or times: a change too small to alter either text
// emits nothing. A file that has vanished turns the chips into nullopt, which does count as a
// change.
void GeoResourceRows::readFile(int row, const QString &homeDir)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const auto chips = geo_rules::fileChips(FileExt::getFileInfo(QDir(homeDir).filePath(geo_rules::fileName(m_rows[row].resource))));
    if (chips == m_rows[row].chips)
        return;
    m_rows[row].chips = chips;
    changed(row);
}

void GeoResourceRows::setUrls(const GeoXUrl &urls)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString url = urls.value(m_rows[row].resource);
        if (url == m_rows[row].url)
            continue;
        m_rows[row].url = url;
        changed(row);
    }
}

// Updates the marks and reports only the rows that went from updating to idle. With row 0 marked
// and an empty key set, row 0 is cleared and the result is [0]; a second call with the same set
// returns an empty list.
QList<int> GeoResourceRows::setUpdating(const QSet<QString> &keys)
{
    QList<int> ended;
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool updating = keys.contains(geoResourceUpdatingKey(m_rows[row].resource));
        if (updating == m_rows[row].updating)
            continue;
        m_rows[row].updating = updating;
        // The stored mark differed from the new one, so a false value here means the row was
        // updating until now.
        if (!updating)
            ended.append(row);
        changed(row);
    }
    return ended;
}

// ---- page ----

ResourcesPageModel::ResourcesPageModel(QObject *parent) : ResourcesPageModel(defaultResourcesSeams(), parent) {}

// Each seam may be absent, so each is tested before use. Current values are applied by hand before
// the watcher is registered; repeating them would do no harm, as the row setters skip equal
// values.
ResourcesPageModel::ResourcesPageModel(ResourcesSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    followLanguage(this);
    const QString home = m_seams.homeDir ? m_seams.homeDir() : QString();
    m_rows.readFiles(home);
    if (m_seams.patchClashConfig) {
        m_rows.setUrls(m_seams.patchClashConfig->value().geoXUrl);
        cells::watchWhileAlive(this, m_seams.patchClashConfig, [this](const PatchClashConfig &before, const PatchClashConfig &now) {
            m_rows.setUrls(now.geoXUrl);
            // Addresses belong to the rows, so only these two fields wake the bindings of
            // autoUpdate, interval and intervalText.
            if (before.geoAutoUpdate != now.geoAutoUpdate || before.geoUpdateInterval != now.geoUpdateInterval)
                emit optionsChanged();
        });
    }
    if (m_seams.updatingKeys) {
        m_rows.setUpdating(*m_seams.updatingKeys->value());
        cells::watchWhileAlive(this, m_seams.updatingKeys, [this](const cells::Shared<QSet<QString>> &keys) {
            const QString homeDir = m_seams.homeDir ? m_seams.homeDir() : QString();
            // setUpdating runs once, before the loop body, so all marks are already current when
            // the first file is read.
            for (int row : m_rows.setUpdating(*keys))
                m_rows.readFile(row, homeDir);
        });
    }
}

ResourcesPageModel::~ResourcesPageModel() = default;

void ResourcesPageModel::setDefaultSeams(ResourcesSeams seams) { defaultResourcesSeams() = std::move(seams); }

bool ResourcesPageModel::autoUpdate() const { return m_seams.patchClashConfig && m_seams.patchClashConfig->value().geoAutoUpdate; }

int ResourcesPageModel::interval() const { return m_seams.patchClashConfig ? m_seams.patchClashConfig->value().geoUpdateInterval : 0; }

QString ResourcesPageModel::intervalText() const { return appLocalizations().hoursCount(interval()); }

// Changes one field of the patch it is handed and returns the whole. No signal is emitted here:
// optionsChanged comes from the constructor's watcher.
void ResourcesPageModel::setAutoUpdate(bool on)
{
    if (!m_seams.patchClashConfig)
        return;
    m_seams.patchClashConfig->update([on](PatchClashConfig next) {
        next.geoAutoUpdate = on;
        return next;
    });
}

// A dismissed dialog arrives from QML as an undefined, hence invalid, variant and changes nothing.
// The text is parsed again here, so "24" stores 24 while "0" or "abc" leaves the interval as it
// was.
void ResourcesPageModel::submitInterval(const QVariant &text)
{
    if (!m_seams.patchClashConfig || !text.isValid() || text.isNull())
        return;
    const std::optional<int> hours = geo_rules::intervalValue(text.toString());
    if (!hours)
        return;
    m_seams.patchClashConfig->update([&](PatchClashConfig next) {
        next.geoUpdateInterval = *hours;
        return next;
    });
}

void ResourcesPageModel::sync(int row)
{
    // The row comes from QML, so it is checked before it is used as an index.
    if (row < 0 || row >= geo_rules::shownResources().size())
        return;
    fireAndForget(runSync(geo_rules::shownResources()[row]), QStringLiteral("geo update"));
}

void ResourcesPageModel::editUrl(int row)
{
    if (row < 0 || row >= geo_rules::shownResources().size())
        return;
    fireAndForget(runEditUrl(geo_rules::shownResources()[row]), QStringLiteral("geo address"));
}

// QCoro tasks start at once, so m_seams is read before the first suspension. From then on only
// local copies are used, and the page is not touched after the wait.
QCoro::Task<> ResourcesPageModel::runSync(GeoResource resource)
{
    std::function<QCoro::Task<>(GeoResource)> update = m_seams.updateGeoResource;
    if (!update)
        co_return;
    SafeRunOptions options;
    options.silence = false;
    auto operation = [update, resource]() { return update(resource); };
    QCoro::Task<bool> running = globalState().safeRun(std::move(operation), std::move(options));
    co_await std::move(running);
}

// Not a coroutine itself: it hands over a guarded pointer and a copy of the seams, so no coroutine
// frame depends on this object staying alive.
QCoro::Task<> ResourcesPageModel::runEditUrl(GeoResource resource)
{
    return editAddress(QPointer<ResourcesPageModel>(this), m_seams, resource);
}

// Static, with its parameters held by value in the coroutine frame, because the page may be
// destroyed while the dialog is open. The copied seams remain usable then, and self serves only to
// tell whether the page still exists.
QCoro::Task<> ResourcesPageModel::editAddress(QPointer<ResourcesPageModel> self, ResourcesSeams seams, GeoResource resource)
{
    if (!seams.patchClashConfig)
        co_return;
    // Read before the dialog opens; the answer is later compared with this value, so confirming an
    // unedited address stores nothing.
    const QString current = seams.patchClashConfig->value().geoXUrl.value(resource);
    const QString name = enumName(resource);
    QVariantMap props{{QStringLiteral("title"), name},
                      {QStringLiteral("value"), current},
                      {QStringLiteral("resetValue"), GeoResourceUrlMapExt::defaults().value(resource)}};
    QmlView dialog(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Resources/UpdateGeoUrlFormDialog.qml")), props);
    const std::optional<QString> answer = co_await Dialogs::showCommonDialog<QString>(std::move(dialog));
    const std::optional<QString> next = geo_rules::urlToStore(answer, current);
    // Nothing changed, or the page has gone meanwhile.
    if (!next || !self || !seams.updateGeoResourceUrl)
        co_return;
    // The error text is carried out of the handler because co_await is not allowed inside a catch
    // block. Empty means the address was accepted.
    QString refusal;
    try {
        seams.updateGeoResourceUrl(resource, *next);
    } catch (...) {
        refusal = userFacingErrorMessage(std::current_exception(), appLocalizations());
    }
    if (refusal.isEmpty())
        co_return;
    MessageOptions options;
    options.title = name;
    co_await Dialogs::showMessage(refusal, options);
}
