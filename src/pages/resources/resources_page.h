#pragma once
// The resources page's model: the core's automatic geo update and its
// interval (fields of the core settings patch), and one row per geo data
// file with its size and age, its download address and whether it is being
// updated. A row reads its file again whenever an update of it ends.

#include "models/clash_config.h"
#include "providers/cell.h"
#include "pages/resources/resources_rules.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

struct ResourcesSeams {
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    // The keys of the updates in progress ("geo_resource_" + name).
    std::shared_ptr<cells::Cell<cells::Shared<QSet<QString>>>> updatingKeys;
    // Asks the core to update the file; a refusal fails.
    std::function<QCoro::Task<>(GeoResource)> updateGeoResource;
    // Stores a new address; throws for one that is not a web address.
    std::function<void(GeoResource, const QString &)> updateGeoResourceUrl;
    // Where the files lie.
    std::function<QString()> homeDir;
};

class GeoResourceRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Name = Qt::UserRole, HasFile, SizeText, AgeText, Url, HasUrl, Updating };
    Q_ENUM(Roles)

    explicit GeoResourceRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads every file again (at start) or one row's file.
    void readFiles(const QString &homeDir);
    void readFile(int row, const QString &homeDir);
    // The addresses of the settings patch.
    void setUrls(const GeoXUrl &urls);
    // The updating marks; rows whose update ended are returned.
    QList<int> setUpdating(const QSet<QString> &keys);

private:
    struct Row {
        GeoResource resource;
        std::optional<geo_rules::FileChips> chips;
        QString url;
        bool updating = false;
    };
    void changed(int row);
    QList<Row> m_rows;
};

class ResourcesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoUpdate READ autoUpdate NOTIFY optionsChanged)
    Q_PROPERTY(int interval READ interval NOTIFY optionsChanged)
    Q_PROPERTY(QString intervalText READ intervalText NOTIFY optionsChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
public:
    explicit ResourcesPageModel(QObject *parent = nullptr);
    ResourcesPageModel(ResourcesSeams seams, QObject *parent = nullptr);
    ~ResourcesPageModel() override;

    static void setDefaultSeams(ResourcesSeams seams);

    bool autoUpdate() const;
    int interval() const;
    // hoursCount of the interval ("24 hours").
    QString intervalText() const;
    QAbstractItemModel *rows() { return &m_rows; }
    GeoResourceRows &geoRows() { return m_rows; }

    Q_INVOKABLE void setAutoUpdate(bool on);
    // The interval dialog's answer (undefined when dismissed).
    Q_INVOKABLE void submitInterval(const QVariant &text);
    // The menu's "Sync": updates the file now; a refusal is a message titled tip.
    Q_INVOKABLE void sync(int row);
    // The menu's "Edit": the address dialog, then the new address stored; a
    // refusal is a message titled with the resource's name.
    Q_INVOKABLE void editUrl(int row);

    QCoro::Task<> runSync(GeoResource resource);
    QCoro::Task<> runEditUrl(GeoResource resource);

signals:
    void optionsChanged();

private:
    static QCoro::Task<> editAddress(QPointer<ResourcesPageModel> self, ResourcesSeams seams, GeoResource resource);

    ResourcesSeams m_seams;
    GeoResourceRows m_rows;
    GeoXUrl m_urls;
};
