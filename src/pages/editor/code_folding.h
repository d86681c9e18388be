#pragma once
// Folding in the code editor: which lines open a block that folds, and the
// folds of one document. A fold's mark lives on its first line's text block,
// so it moves with the edits around it. The lines a fold hides are drawn at
// no height: the highlighter gives their text a vanishing transparent font
// (CodeHighlighter::hiddenFormat) and an empty hidden line is an invisible
// block. Text in an invisible block would break the text item's drawing, so
// only empty blocks are ever made invisible. The gutter shows the numbers of
// the lines still shown and a mark per fold.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBlockUserData>

class QSyntaxHighlighter;
class QTextBlock;
class QTextDocument;

namespace EditorRules {
// A block that folds: its first line and the last line folding hides
// (lines counted from 0). Braces, brackets and parentheses outside strings
// and comments fold JavaScript and JSON: up to the line before the closing
// one when that line starts with the closing bracket, else up to the closing
// line; a bracket never closed folds to the end. YAML folds by indentation: a
// key ending in ":" hides the deeper lines after it (and a list at its own
// indentation). A block hides at least one line.
struct FoldRange {
    int start = 0;
    int last = 0;
    bool operator==(const FoldRange &) const = default;
};
QList<FoldRange> foldRanges(const QString &text, const QString &language);
} // namespace EditorRules

// Fold state of one text block.
class FoldBlockData : public QTextBlockUserData {
public:
    bool folded = false; // the block starting on this line is folded
    bool hidden = false; // the line is inside a folded block
};
bool isFoldHidden(const QTextBlock &block);

class CodeFolding : public QObject {
    Q_OBJECT
public:
    CodeFolding(QTextDocument *document, const QString &language, QObject *parent = nullptr);

    // The highlighter that draws the document (hidden lines re-drawn through it).
    void setHighlighter(QSyntaxHighlighter *highlighter);
    void setLanguage(const QString &language);

    // Folds or unfolds the block starting on line; false when none starts there.
    bool toggle(int line);
    // Unfolds the blocks hiding the line at position; true when one was folded.
    bool reveal(int position);
    void unfoldAll();
    bool isHiddenAt(int position) const;

    struct Mark {
        int line = 0;   // the first line of the block
        int row = 0;    // its row among the lines shown
        bool folded = false;
        int lineEnd = 0; // position of the end of that line
        bool operator==(const Mark &) const = default;
    };
    // The folds whose first line is shown, in line order.
    QList<Mark> marks() const;
    // The numbers (from 1) of the lines shown, one a line.
    QString lineNumbers() const;

    // Reads the blocks again from the text and redraws what changed.
    void refresh();

signals:
    void changed();

private:
    QPointer<QTextDocument> m_document;
    QPointer<QSyntaxHighlighter> m_highlighter;
    QString m_language;
    QList<EditorRules::FoldRange> m_ranges;
    bool m_refreshing = false;
};
