#pragma once
// "SeededScheme" in QML: the scheme of an own primary colour (none: the
// system's colours) for a brightness, as a ColorScheme that a subtree draws
// with. It follows the scheme variant and the system colours through the
// theme's colour cells (genColorSchemeProvider with ignoreConfig).

#include "color/color_scheme.h"
#include "providers/color_cells.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class SeededScheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Used only while hasPrimaryColor is set (an invalid colour counts as none).
    Q_PROPERTY(QColor primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY primaryColorChanged)
    Q_PROPERTY(bool hasPrimaryColor READ hasPrimaryColor WRITE setHasPrimaryColor NOTIFY primaryColorChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(ColorScheme *colors READ colors CONSTANT)
public:
    explicit SeededScheme(QObject *parent = nullptr);

    QColor primaryColor() const { return m_color; }
    void setPrimaryColor(const QColor &color);
    bool hasPrimaryColor() const { return m_hasColor; }
    void setHasPrimaryColor(bool has);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    ColorScheme *colors() { return &m_colors; }

signals:
    void primaryColorChanged();
    void darkChanged();

private:
    void rebind();

    QColor m_color;
    bool m_hasColor = false;
    bool m_dark = false;
    ColorScheme m_colors;
    std::shared_ptr<ColorCells::SchemeCell> m_cell;
    cells::Subscription m_subscription;
};
