#pragma once
// The on-demand page's state: the excluded Wi-Fi names (the settings cell)
// with this page's own selection (a selection cell under a key made once per
// page), the add/edit/delete/select/reorder operations, and the location
// permission request with its follow-up dialogs, shown only while the page
// still exists.

#include "pages/config/config_settings.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class OnDemandModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(bool granted READ granted NOTIFY permissionChanged)
    Q_PROPERTY(int ssidMaxLength READ ssidMaxLength CONSTANT)

public:
    enum Roles { Name = Qt::UserRole + 1, Selected, Position, RowId, Value };
    Q_ENUM(Roles)

    explicit OnDemandModel(QObject *parent = nullptr);
    OnDemandModel(std::shared_ptr<ConfigSources> sources, QObject *parent = nullptr);
    ~OnDemandModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_names.size()); }
    bool selecting() const;
    bool granted() const;
    int ssidMaxLength() const { return configrules::kSsidMaxLength; }
    QString selectionKey() const { return m_key; }

    // The list as it is now (a dialog validates against the list it opened with).
    Q_INVOKABLE QStringList names() const { return m_names; }
    Q_INVOKABLE QString ssidError(const QStringList &list, const QString &text, const QVariant &editing) const;
    // A dialog's answer: text undefined when dismissed, editing undefined for a new name.
    Q_INVOKABLE void submit(const QVariant &editing, const QVariant &text);
    Q_INVOKABLE void toggleName(const QString &name);
    // By row, as the shared reorderable list calls it.
    Q_INVOKABLE void toggleSelected(int row);
    Q_INVOKABLE QString nameAt(int row) const { return m_names.value(row); }
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void move(int from, int to);
    // Back: true when it only cleared the selection.
    Q_INVOKABLE bool handleBack();
    // The authorise button.
    Q_INVOKABLE void requestPermission();
    QCoro::Task<> runPermissionRequest();

signals:
    void listChanged();
    void selectionChanged();
    void permissionChanged();

private:
    void reload();
    QSet<QString> selection() const;
    void setSelection(QSet<QString> selection);

    std::shared_ptr<ConfigSources> m_sources;
    QString m_key;
    std::shared_ptr<SsidSelectionCell> m_selection;
    QStringList m_names;
};
