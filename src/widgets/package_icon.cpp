/*
 * Turns a package name, process name or path into an icon from the desktop theme. Setting the name
 * looks the theme up once and remembers whether it has a match. Painting relies on that flag and
 * draws nothing without a match, which leaves the place to the monogram.
 */
#include "widgets/package_icon.h"

#include <QIcon>
#include <QPainter>

namespace {

QString packageLastPart(const QString &packageName)
{
    QString name = packageName.trimmed();
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // The suffix has to go before the split at dots, or "Foo.app" would give "app" instead of
    // "Foo".
    if (name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that ends in a dot stays whole rather than becoming empty.
    if (dot >= 0 && dot + 1 < name.size())
        name = name.mid(dot + 1);
    return name;
}

} // namespace

PackageIconSource::PackageIconSource(QQuickItem *parent) : QQuickPaintedItem(parent) {}

QString PackageIconSource::monogramOf(const QString &packageName)
{
    for (const QChar c : packageLastPart(packageName))
        if (c.isLetterOrNumber())
            return QString(c).toUpper();
    return {};
}

QString PackageIconSource::themeNameOf(const QString &packageName) { return packageLastPart(packageName).toLower(); }

void PackageIconSource::setPackageName(const QString &name)
{
    if (name == m_packageName)
        return;
    m_packageName = name;
    const QString themeName = themeNameOf(name);
    m_themed = !themeName.isEmpty() && QIcon::hasThemeIcon(themeName);
    emit changed();
    update();
}

void PackageIconSource::paint(QPainter *painter)
{
    if (!m_themed)
        return;
    const QIcon icon = QIcon::fromTheme(themeNameOf(m_packageName));
    const QSize size{int(width()), int(height())};
    icon.paint(painter, QRect(QPoint(0, 0), size));
}
