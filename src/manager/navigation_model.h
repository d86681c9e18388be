#pragma once
// The navigation items of the current layout as a list model for the side
// bar's rail and the floating tab bar: each row's page label, icon and text,
// and whether it is the current page. Rows are diffed by label.

#include "models/view_state.h"
#include "providers/cell.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class NavigationModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell provides the navigation")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles { Label = Qt::UserRole + 1, Icon, Text, Selected };
    Q_ENUM(Roles)

    explicit NavigationModel(QObject *parent = nullptr);
    // Follows navigationStateProvider from now on.
    void follow(std::shared_ptr<cells::Cell<NavigationState>> state);
    void setState(const NavigationState &state);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentIndex() const { return m_currentIndex; }
    // The page label's name at a row ("" outside).
    Q_INVOKABLE QString labelAt(int row) const;
    // The icon file of a navigation icon name.
    static QString iconSource(const QString &icon);

signals:
    void currentIndexChanged();
    void countChanged();

private:
    QList<NavigationItem> m_items;
    int m_currentIndex = 0;
    cells::Subscription m_watch;
};
