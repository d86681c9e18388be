#pragma once
// The added rules page: its rows over globalRulesProvider, the selection kept
// in a keyed selection cell made for each page, and the rule dialog's form.
// Rule ids reach QML as texts (they exceed what a script number holds).

#include "models/rule.h"
#include "providers/cell.h"
#include "pages/tools/tools_pages.h"

#include <QAbstractListModel>
#include <QColor>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The selection of rules by id in a page's selection cell (itemsProvider).
namespace RuleSelectionRef {
using SelectionCell = cells::Cell<cells::Shared<QSet<QString>>>;
QSet<qint64> readSelectedRuleIds(const SelectionCell &cell);
void toggleRuleSelection(SelectionCell &cell, qint64 id);
// Everything already selected: none; else exactly these ids.
void selectAllRules(SelectionCell &cell, const QSet<qint64> &ids);
void clearRuleSelection(SelectionCell &cell);
} // namespace RuleSelectionRef

// A rule as the dialog hands it over, and back.
QVariantMap ruleToMap(const Rule &rule);
Rule ruleFromMap(const QVariantMap &map);

class RuleRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the added rules page")
public:
    enum Roles { RuleId = Qt::UserRole + 1, TypeName, Payload, Target, TargetColor, Invalid, Selected };
    Q_ENUM(Roles)
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rules.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows keyed by id: removed, moved, inserted and changed in place.
    void setRules(const QList<Rule> &rules, const QSet<qint64> &selected);
    const QList<Rule> &rules() const { return m_rules; }

private:
    QList<Rule> m_rules;
    QSet<qint64> m_selected;
};

class AddedRulesPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RuleRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    explicit AddedRulesPage(QObject *parent = nullptr);
    AddedRulesPage(std::shared_ptr<ToolsSources> sources, QObject *parent = nullptr);

    RuleRowsModel *rows() { return &m_rows; }
    bool empty() const { return m_rows.rowCount() == 0; }
    bool selecting() const;
    int selectedCount() const;
    QSet<qint64> selectedIds() const;

    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // A back request: clears a selection and answers false; true: leave.
    Q_INVOKABLE bool canLeave();
    // Asks with deleteMultipTip, then deletes the selected rules.
    Q_INVOKABLE void deleteSelected();
    // The step after the confirmation.
    Q_INVOKABLE void deleteSelectedNow();
    // The dialog for a new rule ("") or the rule of that id; its rule is put.
    Q_INVOKABLE void addOrEdit(const QString &id);
    // Puts the rule the dialog closed with.
    Q_INVOKABLE void put(const QVariantMap &rule);
    Q_INVOKABLE void move(int from, int to);
    // The info dialog of an invalid row.
    Q_INVOKABLE void showInfo(const QString &id);
    // A target colour role harmonised toward the primary colour.
    Q_INVOKABLE QColor targetColor(int kind, const QColor &primary, const QColor &error, const QColor &tertiary) const;

signals:
    void listChanged();
    void selectionChanged();

private:
    void refresh();
    std::optional<Rule> ruleOf(const QString &id) const;

    std::shared_ptr<ToolsSources> m_sources;
    std::shared_ptr<RuleListCell> m_rules;
    std::shared_ptr<RuleSelectionRef::SelectionCell> m_selection;
    RuleRowsModel m_rows;
};

// The rule dialog's form.
class RuleDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QStringList actionTexts READ actionTexts CONSTANT)
    Q_PROPERTY(int actionIndex READ actionIndex NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool hasParams READ hasParams NOTIFY changed)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    Q_PROPERTY(QString targetText READ targetText NOTIFY changed)
    // [{label, value}]: DIRECT, REJECT, MATCH and MATCH-TARGET (value MATCH).
    Q_PROPERTY(QVariantList targetEntries READ targetEntries CONSTANT)
    Q_PROPERTY(bool noResolve READ noResolve WRITE setNoResolve NOTIFY changed)
    Q_PROPERTY(bool src READ src WRITE setSrc NOTIFY changed)
    Q_PROPERTY(QString contentError READ contentError NOTIFY changed)
    Q_PROPERTY(QString targetError READ targetError NOTIFY changed)
public:
    explicit RuleDialogModel(QObject *parent = nullptr);

    bool editing() const { return m_edited.has_value(); }
    QStringList actionTexts() const;
    int actionIndex() const;
    QString actionText() const;
    bool hasParams() const;
    QString content() const { return m_content; }
    void setContent(const QString &text);
    QString target() const { return m_target; }
    QString targetText() const;
    QVariantList targetEntries() const;
    bool noResolve() const { return m_noResolve; }
    void setNoResolve(bool on);
    bool src() const { return m_src; }
    void setSrc(bool on);
    QString contentError() const { return m_contentError; }
    QString targetError() const { return m_targetError; }

    // An empty map: a new rule.
    Q_INVOKABLE void init(const QVariantMap &rule);
    Q_INVOKABLE void setActionIndex(int index);
    Q_INVOKABLE void selectTarget(const QString &value);
    // The rule to close with, or an empty map while a field fails.
    Q_INVOKABLE QVariantMap submit();

signals:
    void changed();

private:
    std::optional<Rule> m_edited;
    RuleAction m_action = RuleAction::DOMAIN;
    QString m_content;
    QString m_target = QStringLiteral("DIRECT");
    bool m_noResolve = false;
    bool m_src = false;
    QString m_contentError;
    QString m_targetError;
};
