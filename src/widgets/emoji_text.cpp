/*
 * Cuts a text into plain and emoji runs with one regular expression, and turns them into HTML that
 * sets the emoji font around the emoji runs alone. Neighbouring pieces of the same kind are
 * merged, so the runs alternate, and joined together they give the text back.
 */
#include "widgets/emoji_text.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &emojiPattern()
{
    // A pictograph (or keycap base with its keycap mark, or a flag pair), then
    // any modifiers, selectors and joined pictographs.
    static const QRegularExpression re(QStringLiteral(
        "(?:[\\x{1F1E6}-\\x{1F1FF}]{2}"
        "|[#*0-9]\\x{FE0F}?\\x{20E3}"
        "|[\\x{1F000}-\\x{1FAFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}\\x{2300}-\\x{23FF}\\x{2190}-\\x{21FF}\\x{3030}\\x{303D}\\x{3297}\\x{3299}\\x{00A9}\\x{00AE}\\x{2122}\\x{203C}\\x{2049}](?:\\x{FE0F}|[\\x{1F3FB}-\\x{1F3FF}]|[\\x{E0020}-\\x{E007F}])*"
        "(?:\\x{200D}[\\x{1F000}-\\x{1FAFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}\\x{2300}-\\x{23FF}\\x{2190}-\\x{21FF}\\x{3030}\\x{303D}\\x{3297}\\x{3299}\\x{00A9}\\x{00AE}\\x{2122}\\x{203C}\\x{2049}](?:\\x{FE0F}|[\\x{1F3FB}-\\x{1F3FF}])*)*)"));
    return re;
}

// A lone © is one code unit, 0xA9, and so plain; with U+FE0F after it the size is 2 and it counts
// as emoji.
bool isPlainSymbol(const QString &match)
{
    // ©, ®, ™ and digits without the emoji selector stay text.
    return match.size() == 1 && match.at(0).unicode() < 0x2000;
}

} // namespace

QList<TextRun> splitEmoji(const QString &text)
{
    QList<TextRun> runs;
    auto addPlain = [&runs](const QString &part) {
        if (part.isEmpty())
            return;
        // Symbols sent back as plain rely on this merge: "a©b" arrives as three pieces but ends as
        // one run.
        if (!runs.isEmpty() && !runs.last().emoji)
            runs.last().text += part;
        else
            runs.append({part, false});
    };
    qsizetype at = 0;
    auto it = emojiPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // Empty when two matches touch; addPlain then adds nothing, and the second emoji joins the
        // run of the first.
        addPlain(text.mid(at, match.capturedStart() - at));
        if (isPlainSymbol(match.captured()))
            addPlain(match.captured());
        else if (!runs.isEmpty() && runs.last().emoji)
            runs.last().text += match.captured();
        else
            runs.append({match.captured(), true});
        at = match.capturedEnd();
    }
    addPlain(text.mid(at));
    return runs;
}

QString emojiRichText(const QString &text, const QString &emojiFamily)
{
    QString out;
    for (const TextRun &run : splitEmoji(text)) {
        // Escaping comes before the line breaks, or the tags put in for them would be escaped too.
        const QString escaped = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.emoji)
            out += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(emojiFamily, escaped);
        else
            out += escaped;
    }
    return out;
}
