#pragma once
// The rules of the resources page: the geo data files and their chips, the
// interval dialog's check, and the address dialog's check and outcome.

#include "enums/enums.h"
#include "foundation/utils.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace geo_rules {

// The resources in the order the page shows them: MMDB, ASN, GEOIP, GEOSITE.
const QList<GeoResource> &shownResources();
// The file of a resource in the application's home directory.
QString fileName(GeoResource resource);

// The row's two chips; none when the file does not exist.
struct FileChips {
    QString size;
    QString age;
    bool operator==(const FileChips &) const = default;
};
std::optional<FileChips> fileChips(const std::optional<FileStat> &info);

// The interval dialog while the user types: "" when the text is a whole
// number above 0, else the text of what is wrong.
QString intervalError(const QString &text);
// The hours to store for a returned text: a whole number above 0, else none.
std::optional<int> intervalValue(const QString &text);

// The address dialog while the user types: "" for a web address, else
// "cannot be empty" or "must be a url".
QString urlError(const QString &text);
// The address to store when the dialog returned answer over current: the
// answer when there is one and it differs from current.
std::optional<QString> urlToStore(const std::optional<QString> &answer, const QString &current);

} // namespace geo_rules

// The dialogs' checks for QML.
class ResourcesRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString intervalError(const QString &text) const { return geo_rules::intervalError(text); }
    Q_INVOKABLE QString urlError(const QString &text) const { return geo_rules::urlError(text); }
};
