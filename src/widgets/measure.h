#pragma once
// Text measurement at the user's text scale, cached: the laid-out size of a
// text and whether it overflows its lines within a width. Each cache holds
// at most 512 answers and is emptied as a whole when full. A few named
// heights (the letter "X" in the main text styles) are kept apart and never
// dropped.

#include "widgets/text_styles.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>

#include <tuple>

// A text as laid out: string, style, line limit (0: none) and direction.
struct TextSpec {
    QString text;
    QFont font;
    int maxLines = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

class Measure {
public:
    static constexpr int kCacheLimit = 512;

    explicit Measure(double textScaleFactor = 1.0, TextStyles styles = TextStyles());

    double textScaleFactor() const { return m_scale; }
    const TextStyles &styles() const { return m_styles; }

    // Size of the text without a width limit (up to its line limit).
    QSizeF computeTextSize(const TextSpec &text);
    // Whether the text, laid out within maxWidth, needs more lines than its
    // limit (never for a text without a limit).
    bool computeTextIsOverflow(const TextSpec &text, double maxWidth);

    double bodyMediumHeight();
    double bodySmallHeight();
    double labelSmallHeight();
    double titleSmallHeight();
    double titleMediumHeight();

    // Cache sizes and the number of layouts run (tests).
    int sizeCacheSize() const { return int(m_sizes.size()); }
    int overflowCacheSize() const { return int(m_overflows.size()); }
    int layoutCount() const { return m_layouts; }

private:
    using Key = std::tuple<QString, QString, int, int>;
    using OverflowKey = std::tuple<QString, QString, int, int, double>;
    static Key keyOf(const TextSpec &text);
    QFont scaled(const QFont &font) const;
    double namedHeight(const QString &name, const QFont &font);

    double m_scale;
    TextStyles m_styles;
    QHash<QString, double> m_named;
    std::map<Key, QSizeF> m_sizes;
    std::map<OverflowKey, bool> m_overflows;
    int m_layouts = 0;
};
