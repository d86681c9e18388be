#pragma once
// Texts with emoji: the emoji are drawn in the emoji font, the rest in the
// style's own font.

#include <QList>
#include <QString>

struct TextRun {
    QString text;
    bool emoji = false;
    bool operator==(const TextRun &) const = default;
};

// The runs of a text, left to right: plain text and emoji sequences
// (pictographs with their modifiers, joiners, selectors and flags).
QList<TextRun> splitEmoji(const QString &text);

// The text as rich text: plain runs escaped, emoji runs in the font family.
QString emojiRichText(const QString &text, const QString &emojiFamily);
