/*
 * Backs the page that lists, selects, orders and edits added rules, and the form of its rule
 * dialog. The rule cell and the selection cell hold the state; the page writes to them, and their
 * watchers call refresh(), which brings the row model in line through setRules(). User actions
 * therefore do not touch the rows directly. An edit travels as a map: addOrEdit() opens the
 * dialog, RuleDialogModel::submit() builds the map, and put() turns it back into a rule. Without a
 * rule cell the page stays empty, and adding or moving does nothing.
 */
#include "pages/tools/added_rules_page.h"
#include "l10n/follow_language.h"

#include "color/material_color.h"
#include "foundation/async.h"
#include "foundation/identifiers.h"
#include "l10n/l10n.h"
#include "providers/database_cells.h"
#include "pages/tools/tools_rules.h"
#include "widgets/dialogs.h"

#include <QPointer>

// ---- selection ----

namespace RuleSelectionRef {

QSet<qint64> readSelectedRuleIds(const SelectionCell &cell)
{
    QSet<qint64> out;
    // A cell with a null value reads as an empty selection.
    if (const auto &set = cell.value())
        for (const QString &id : *set)
            out.insert(id.toLongLong());
    return out;
}

namespace {
// Builds a new set and replaces the cell's value instead of changing the shared set, which other
// holders may still be reading.
void writeRuleSelection(SelectionCell &cell, const QSet<qint64> &ids)
{
    QSet<QString> texts;
    for (qint64 id : ids)
        texts.insert(QString::number(id));
    cell.set(cells::share(std::move(texts)));
}
} // namespace

void toggleRuleSelection(SelectionCell &cell, qint64 id)
{
    QSet<qint64> ids = readSelectedRuleIds(cell);
    // remove() reports whether the id was present, so one lookup decides between deselecting and
    // selecting.
    if (!ids.remove(id))
        ids.insert(id);
    writeRuleSelection(cell, ids);
}

void selectAllRules(SelectionCell &cell, const QSet<qint64> &ids)
{
    const QSet<qint64> current = readSelectedRuleIds(cell);
    // Selected {1} with ids {1, 2} becomes {1, 2}; a second call finds both present and yields an
    // empty selection. Ids outside the given set are dropped in either case. An empty ids set also
    // clears, since every set contains the empty one.
    writeRuleSelection(cell, current.contains(ids) ? QSet<qint64>{} : ids);
}

void clearRuleSelection(SelectionCell &cell) { writeRuleSelection(cell, {}); }

} // namespace RuleSelectionRef

// ---- the rule as a map ----

QVariantMap ruleToMap(const Rule &rule)
{
    QVariantMap map{{QStringLiteral("id"), QString::number(rule.id)},
                    {QStringLiteral("ruleAction"), int(rule.ruleAction)},
                    {QStringLiteral("noResolve"), rule.noResolve},
                    {QStringLiteral("src"), rule.src}};
    // Unset fields are left out of the map rather than stored as empty text, so ruleFromMap can
    // tell a missing value from an empty one.
    auto optional = [&map](const char *key, const std::optional<QString> &value) {
        if (value)
            map.insert(QLatin1String(key), *value);
    };
    optional("content", rule.content);
    optional("ruleTarget", rule.ruleTarget);
    optional("ruleProvider", rule.ruleProvider);
    optional("subRule", rule.subRule);
    optional("order", rule.order);
    return map;
}

Rule ruleFromMap(const QVariantMap &map)
{
    Rule rule;
    bool ok = false;
    const qint64 id = map.value(QStringLiteral("id")).toString().toLongLong(&ok);
    // A missing or non-numeric id becomes -1, so the failure stays distinct from an id of 0.
    rule.id = ok ? id : -1;
    rule.ruleAction = RuleAction(map.value(QStringLiteral("ruleAction")).toInt());
    rule.noResolve = map.value(QStringLiteral("noResolve")).toBool();
    rule.src = map.value(QStringLiteral("src")).toBool();
    auto optional = [&map](const char *key) -> std::optional<QString> {
        const QVariant v = map.value(QLatin1String(key));
        // Validity tells whether the key was there: a present but empty text comes back as an
        // empty string, not as nullopt.
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    rule.content = optional("content");
    rule.ruleTarget = optional("ruleTarget");
    rule.ruleProvider = optional("ruleProvider");
    rule.subRule = optional("subRule");
    rule.order = optional("order");
    return rule;
}

// ---- rows ----

QVariant RuleRowsModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current size because at() requires a position inside the
    // list.
    if (!index.isValid() || index.row() >= m_rules.size())
        return {};
    const Rule &rule = m_rules.at(index.row());
    switch (role) {
    case RuleId: return QString::number(rule.id);
    case TypeName: return enumName(rule.ruleAction);
    case Payload: return RuleExt::payload(rule).value_or(QString());
    case Target: return added_rules::shownTarget(rule);
    case TargetColor: return int(added_rules::checkInvalid(rule).color);
    case Invalid: return added_rules::checkInvalid(rule).invalid;
    case Selected: return m_selected.contains(rule.id);
    default: return {};
    }
}

QHash<int, QByteArray> RuleRowsModel::roleNames() const
{
    return {{RuleId, "ruleId"}, {TypeName, "typeName"}, {Payload, "payload"}, {Target, "target"},
            {TargetColor, "targetColor"}, {Invalid, "invalid"}, {Selected, "selected"}};
}

// Turns the current rows into next by single removals, moves and inserts, so views keep their
// delegates and position. Ids must be unique, as rows are matched by id alone. Example: rows 1, 2,
// 3 and next 3, 1, 4. Row 2 is removed, leaving 1, 3; rule 3 moves from 1 to 0, giving 3, 1; rule
// 1 is already in place; rule 4 is not found and is inserted at 2.
void RuleRowsModel::setRules(const QList<Rule> &next, const QSet<qint64> &selected)
{
    const QSet<qint64> oldSelected = m_selected;
    // Set before any row signal, because views may call data() for a new row during endInsertRows
    // and must get the new selection. The old set is kept to find the rows whose mark flipped.
    m_selected = selected;
    // Rows gone.
    for (int i = int(m_rules.size()) - 1; i >= 0; --i) {
        // Walking from the end keeps the positions still to be visited valid after a removal.
        const qint64 id = m_rules.at(i).id;
        const bool kept = std::any_of(next.begin(), next.end(), [id](const Rule &r) { return r.id == id; });
        if (!kept) {
            beginRemoveRows({}, i, i);
            m_rules.removeAt(i);
            endRemoveRows();
        }
    }
    // Rows moved, added or changed, in the new order.
    for (int target = 0; target < next.size(); ++target) {
        const Rule &rule = next.at(target);
        int at = -1;
        // Rows before target already have their final place, so the search starts at target and a
        // hit is never above it.
        for (int j = target; j < m_rules.size(); ++j)
            if (m_rules.at(j).id == rule.id) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, target, target);
            m_rules.insert(target, rule);
            endInsertRows();
            continue;
        }
        if (at != target) {
            // The row always moves up (at is greater than target), so the destination is target
            // itself; a downward move would need the position after it.
            beginMoveRows({}, at, at, {}, target);
            m_rules.move(at, target);
            endMoveRows();
        }
        const bool selectionFlipped = oldSelected.contains(rule.id) != m_selected.contains(rule.id);
        // Checked after a move as well, since a rule can change its place and its content in one
        // update.
        if (!(m_rules.at(target) == rule) || selectionFlipped) {
            m_rules[target] = rule;
            emit dataChanged(index(target), index(target));
        }
    }
}

// ---- page ----

AddedRulesPage::AddedRulesPage(QObject *parent) : AddedRulesPage(ToolsSources::current(), parent) {}

AddedRulesPage::AddedRulesPage(std::shared_ptr<ToolsSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_rows(this)
{
    followLanguage(this);
    // globalRules may be unset. m_rules then stays null, and each later use tests for it.
    if (m_sources->globalRules)
        m_rules = m_sources->globalRules();
    // Each page makes its own key, so every opening starts with no selection.
    const QString key = QStringLiteral("addedRules:") + uniqueId();
    // Without a selection source the page makes its own cell, so m_selection is set from here on.
    // It must exist before the watchers and refresh(), which read it without a check.
    m_selection = m_sources->selection ? m_sources->selection(key)
                                       : std::make_shared<RuleSelectionRef::SelectionCell>(key, cells::share(QSet<QString>{}));
    if (m_rules)
        cells::watchWhileAlive(this, m_rules, [this]() { refresh(); });
    cells::watchWhileAlive(this, m_selection, [this]() {
        // The rows are refreshed before the signal, so a handler of selectionChanged finds them
        // already carrying the new marks.
        refresh();
        emit selectionChanged();
    });
    refresh();
}

void AddedRulesPage::refresh()
{
    m_rows.setRules(m_rules ? m_rules->list() : QList<Rule>{}, selectedIds());
    emit listChanged();
}

// Read from the cell on every call; the page keeps no copy that could fall out of step.
QSet<qint64> AddedRulesPage::selectedIds() const { return RuleSelectionRef::readSelectedRuleIds(*m_selection); }
bool AddedRulesPage::selecting() const { return !selectedIds().isEmpty(); }
int AddedRulesPage::selectedCount() const { return int(selectedIds().size()); }

void AddedRulesPage::toggle(const QString &id) { RuleSelectionRef::toggleRuleSelection(*m_selection, id.toLongLong()); }

void AddedRulesPage::selectAll()
{
    QSet<qint64> ids;
    for (const Rule &rule : m_rows.rules())
        ids.insert(rule.id);
    RuleSelectionRef::selectAllRules(*m_selection, ids);
}

void AddedRulesPage::clearSelection() { RuleSelectionRef::clearRuleSelection(*m_selection); }

// With rules selected, the first back request only ends the selection and the next one leaves.
bool AddedRulesPage::canLeave()
{
    if (!selecting())
        return true;
    clearSelection();
    return false;
}

void AddedRulesPage::deleteSelected()
{
    QPointer<AddedRulesPage> self(this);
    // The lambda captures nothing and takes the pointer as a parameter: parameters are kept in the
    // coroutine's frame, while captures would vanish with the local lambda when this method
    // returns, with the dialog still open.
    auto run = [](QPointer<AddedRulesPage> self) -> QCoro::Task<> {
        MessageOptions options;
        options.title = appLocalizations().tip();
        const QString text = appLocalizations().deleteMultipTip(appLocalizations().rule());
        const std::optional<bool> ok = co_await Dialogs::showMessage(text, options);
        // The page may be gone by the time the dialog closes, hence the QPointer test. Only an
        // explicit true deletes; no answer counts as a refusal.
        if (self && ok == true)
            self->deleteSelectedNow();
    };
    fireAndForget(run(self), QStringLiteral("delete rules"));
}

void AddedRulesPage::deleteSelectedNow()
{
    // The ids are copied out before clearSelection() empties the cell they come from.
    const QSet<qint64> ids = selectedIds();
    if (m_rules)
        m_rules->delAll(ids);
    clearSelection();
}

std::optional<Rule> AddedRulesPage::ruleOf(const QString &id) const
{
    // Compares texts, so "" matches no rule; addOrEdit relies on this to open the dialog for a new
    // one.
    for (const Rule &rule : m_rows.rules())
        if (QString::number(rule.id) == id)
            return rule;
    return std::nullopt;
}

void AddedRulesPage::addOrEdit(const QString &id)
{
    QVariantMap properties;
    // The rule property is passed only when the id is found; an unknown id opens the dialog just
    // as an empty one does.
    if (const std::optional<Rule> rule = ruleOf(id))
        properties.insert(QStringLiteral("rule"), ruleToMap(*rule));
    QPointer<AddedRulesPage> self(this);
    auto run = [](QPointer<AddedRulesPage> self, QVariantMap properties) -> QCoro::Task<> {
        QmlView dialog(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/AddOrEditRuleDialog.qml")), properties);
        const std::optional<QVariantMap> rule = co_await Dialogs::showCommonDialog<QVariantMap>(dialog);
        // A dialog closed without a result or with an empty map changes nothing.
        if (self && rule && !rule->isEmpty())
            self->put(*rule);
    };
    fireAndForget(run(self, properties), QStringLiteral("rule dialog"));
}

void AddedRulesPage::put(const QVariantMap &map)
{
    if (!m_rules)
        return;
    // Called from QML and from a detached coroutine, neither of which handles the failure, so a
    // std::exception is logged here and goes no further.
    try {
        m_rules->put(ruleFromMap(map));
    } catch (const std::exception &error) {
        qWarning("The rule could not be placed: %s", error.what());
    }
}

void AddedRulesPage::move(int from, int to)
{
    // Both positions are checked against the shown rows before the cell sees them. With 3 rows, 0
    // to 2 are accepted.
    if (!m_rules || from == to || from < 0 || to < 0 || from >= m_rows.rowCount() || to >= m_rows.rowCount())
        return;
    try {
        m_rules->order(from, to);
    } catch (const std::exception &error) {
        qWarning("The rule could not be moved: %s", error.what());
    }
}

void AddedRulesPage::showInfo(const QString &id)
{
    const std::optional<Rule> rule = ruleOf(id);
    if (!rule)
        return;
    // The text is worked out beforehand and passed by value, so the open dialog does not depend on
    // the page or on the rule still existing.
    auto run = [](QString text) -> QCoro::Task<> {
        MessageOptions options;
        options.title = appLocalizations().tip();
        options.cancelable = false;
        co_await Dialogs::showMessage(text, options);
    };
    fireAndForget(run(added_rules::invalidText(*rule)), QStringLiteral("rule info"));
}

QColor AddedRulesPage::targetColor(int kind, const QColor &primary, const QColor &error, const QColor &tertiary) const
{
    // kind is the number that the TargetColor role delivers. Green and orange are fixed colours
    // shifted toward the primary one, while tertiary and error are returned as given.
    switch (added_rules::TargetColor(kind)) {
    case added_rules::TargetColor::green:
        return QColor::fromRgba(MaterialColor::harmonize(0xFF4CAF50u, primary.rgba()));
    case added_rules::TargetColor::orange:
        return QColor::fromRgba(MaterialColor::harmonize(0xFFFF9800u, primary.rgba()));
    case added_rules::TargetColor::tertiary: return tertiary;
    case added_rules::TargetColor::error: return error;
    }
    // Reached when kind matches no enumerator, which a plain int from QML can do.
    return error;
}

// ---- dialog ----

RuleDialogModel::RuleDialogModel(QObject *parent) : QObject(parent) {}

QStringList RuleDialogModel::actionTexts() const
{
    QStringList out;
    // The order is that of addedRuleActions(), which actionIndex() and setActionIndex() use too,
    // so a position in this list can be passed straight back.
    for (RuleAction action : addedRuleActions())
        out.append(ruleKeyword(action));
    return out;
}

// Gives -1 when the edited rule has an action outside addedRuleActions().
int RuleDialogModel::actionIndex() const { return int(addedRuleActions().indexOf(m_action)); }
QString RuleDialogModel::actionText() const { return ruleKeyword(m_action); }
// The leading :: reaches the free function, which this method's name would otherwise hide.
bool RuleDialogModel::hasParams() const { return ::hasParams(m_action); }

void RuleDialogModel::setContent(const QString &text)
{
    // Stops at equal text, so a text field bound in both directions does not trigger another round
    // of changed().
    if (text == m_content)
        return;
    m_content = text;
    emit changed();
}

QVariantList RuleDialogModel::targetEntries() const
{
    QVariantList out;
    for (const char *target : {"DIRECT", "REJECT", "MATCH"})
        out.append(QVariantMap{{QStringLiteral("label"), QString::fromLatin1(target)}, {QStringLiteral("value"), QString::fromLatin1(target)}});
    out.append(QVariantMap{{QStringLiteral("label"), appLocalizations().matchTarget()}, {QStringLiteral("value"), QStringLiteral("MATCH")}});
    return out;
}

QString RuleDialogModel::targetText() const
{
    // The first entry with the value wins, so the target MATCH is labelled MATCH although the last
    // entry has the same value. A target outside the list is shown by its own text.
    for (const QVariant &entry : targetEntries()) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("value")).toString() == m_target)
            return map.value(QStringLiteral("label")).toString();
    }
    return m_target;
}

void RuleDialogModel::setNoResolve(bool on)
{
    m_noResolve = on;
    emit changed();
}

void RuleDialogModel::setSrc(bool on)
{
    m_src = on;
    emit changed();
}

void RuleDialogModel::init(const QVariantMap &map)
{
    m_contentError.clear();
    m_targetError.clear();
    // An empty map resets every field, including m_edited, so nothing from an earlier edit carries
    // over. Otherwise m_edited keeps the rule as it came, and unset content or target appears as
    // empty text.
    if (map.isEmpty()) {
        m_edited.reset();
        m_action = addedRuleActions().first();
        m_content.clear();
        m_target = QStringLiteral("DIRECT");
        m_noResolve = false;
        m_src = false;
    } else {
        const Rule rule = ruleFromMap(map);
        m_edited = rule;
        m_action = rule.ruleAction;
        m_content = rule.content.value_or(QString());
        m_target = rule.ruleTarget.value_or(QString());
        m_noResolve = rule.noResolve;
        m_src = rule.src;
    }
    // Emitted once, after all fields are set, so bindings do not see a mix of old and new values.
    emit changed();
}

void RuleDialogModel::setActionIndex(int index)
{
    const QList<RuleAction> actions = addedRuleActions();
    // Covers the -1 that actionIndex() can give: such an index leaves the action as it is.
    if (index < 0 || index >= actions.size())
        return;
    m_action = actions.at(index);
    emit changed();
}

void RuleDialogModel::selectTarget(const QString &value)
{
    m_target = value;
    m_targetError.clear();
    emit changed();
}

QVariantMap RuleDialogModel::submit()
{
    added_rules::RuleForm form;
    form.edited = m_edited;
    form.action = m_action;
    form.content = m_content;
    form.target = m_target;
    form.noResolve = m_noResolve;
    form.src = m_src;
    // The id source goes in as a function, so an id is drawn only if the form's check calls it.
    const added_rules::RuleFormResult result = added_rules::submit(form, []() { return snowflake().id(); });
    // Both errors are overwritten on each attempt, so one from an earlier attempt disappears once
    // its field passes.
    m_contentError = result.contentError;
    m_targetError = result.targetError;
    emit changed();
    return result.rule ? ruleToMap(*result.rule) : QVariantMap{};
}
