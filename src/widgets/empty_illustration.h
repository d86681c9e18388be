#pragma once
// "EmptyIllustration" in QML: the picture of an empty state, a coloured
// shape behind a line drawing whose palette follows the theme.

#include "color/color_scheme.h"
#include "widgets/empty_state.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class EmptyIllustration : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A NullStatusIllustration value.
    Q_PROPERTY(int illustration READ illustration WRITE setIllustration NOTIFY illustrationChanged)
    // The scheme; the theme's unless set.
    Q_PROPERTY(ColorScheme *colors READ colors WRITE setColors NOTIFY colorsChanged)
public:
    explicit EmptyIllustration(QQuickItem *parent = nullptr);

    int illustration() const { return int(m_illustration); }
    void setIllustration(int illustration);
    ColorScheme *colors() const;
    void setColors(ColorScheme *colors);
    // The drawing as painted (tests read it): mapped once per scheme.
    QByteArray mappedDrawing();

    void paint(QPainter *painter) override;

signals:
    void illustrationChanged();
    void colorsChanged();

private:
    NullStatusIllustration m_illustration = NullStatusIllustration::Data;
    QPointer<ColorScheme> m_colors;
    QByteArray m_mapped;
    SchemeColors m_mappedFor;
    int m_mappedIllustration = -1;
};
