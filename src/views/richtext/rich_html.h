#pragma once
// Panel rich text over QTextDocument: the style sheet built from the theme,
// the clean-up the renderer needs (script and style contents dropped, the
// boxes it cannot draw turned into one-cell tables) and the split of a
// document into text runs and images, which the view draws with their own
// progress and failure views. Pure functions; RichHtml below feeds them to
// QML.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QQuickTextDocument>

namespace richtext {

// The theme's colours and sizes the style sheet uses. Colours with alpha are
// blended over `base` first, so the renderer only sees opaque colours.
struct StyleColors {
    QColor base{Qt::white};
    QColor onSurface{Qt::black};
    QColor onSurfaceVariant{Qt::darkGray};
    QColor primary{Qt::blue};
    QColor primaryContainer{Qt::cyan};
    QColor outline{Qt::gray};
    QColor surfaceContainerHighest{Qt::lightGray};
    double headlineSmall = 24;
    double titleLarge = 20;
    double titleMedium = 16;
    double titleSmall = 14;
};

QColor over(const QColor &color, double alpha, const QColor &base);
// The notice tag style table as CSS for QTextDocument::setDefaultStyleSheet.
// dialog: with the dialog's row for "img".
QString noticeStyleSheet(const StyleColors &c, bool dialog = false);

struct Segment {
    enum Kind { Html, Image };
    Kind kind = Html;
    QString html;
    QString src;
    QString alt;
    bool operator==(const Segment &) const = default;
};

// Drops script, style, head, iframe and object contents, and comments.
QString dropHiddenContent(const QString &html);
// Tables get drawn, collapsed borders and tinted header cells; blockquotes
// become a table with a 3-wide bar cell in the accent colour and the quote
// beside it; pre blocks a one-cell table on a tinted background.
QString boxesAsTables(const QString &html, const StyleColors &c);
// Text runs and images in document order; images without a source are
// dropped, as are text runs with nothing to show.
QList<Segment> splitSegments(const QString &html);
// All of the above.
QList<Segment> prepareSegments(const QString &html, const StyleColors &c);

} // namespace richtext

// QML: a prepared document for one text. Set `html`; read `segments`
// ({kind: "html"|"image", html, src, alt}) and `styleSheet`. The colours
// follow the theme; `baseColor` is the surface the text stands on.
class RichHtml : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(bool dialog READ dialog WRITE setDialog NOTIFY htmlChanged)
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY htmlChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(QString styleSheet READ styleSheet NOTIFY segmentsChanged)
public:
    explicit RichHtml(QObject *parent = nullptr);

    QString html() const { return m_html; }
    void setHtml(const QString &html);
    bool dialog() const { return m_dialog; }
    void setDialog(bool dialog);
    QColor baseColor() const { return m_base; }
    void setBaseColor(const QColor &color);
    QVariantList segments() const { return m_segments; }
    QString styleSheet() const { return m_styleSheet; }

    // Loads html into a text item's document under the style sheet.
    Q_INVOKABLE void render(QQuickTextDocument *document, const QString &html) const;
    // Opens an http, https or mailto link with the system; anything else
    // does nothing. True when it was handed on.
    Q_INVOKABLE bool openLink(const QString &address) const;

signals:
    void htmlChanged();
    void segmentsChanged();

private:
    void rebuild();
    richtext::StyleColors colors() const;

    QString m_html;
    bool m_dialog = false;
    QColor m_base;
    QVariantList m_segments;
    QString m_styleSheet;
};
