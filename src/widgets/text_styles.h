#pragma once
// The text styles of the interface (the Material 3 type scale), unscaled.

#include <QFont>

struct TextStyles {
    QFont bodyLarge = make(16, QFont::Normal);
    QFont bodyMedium = make(14, QFont::Normal);
    QFont bodySmall = make(12, QFont::Normal);
    QFont labelLarge = make(14, QFont::Medium);
    QFont labelMedium = make(12, QFont::Medium);
    QFont labelSmall = make(11, QFont::Medium);
    QFont titleLarge = make(22, QFont::Normal);
    QFont titleMedium = make(16, QFont::Medium);
    QFont titleSmall = make(14, QFont::Medium);

    static QFont make(int pixelSize, QFont::Weight weight)
    {
        QFont font;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    }
    // A copy of a style at a text scale.
    static QFont scaled(QFont font, double factor)
    {
        if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
        else
            font.setPointSizeF(font.pointSizeF() * factor);
        return font;
    }
};
