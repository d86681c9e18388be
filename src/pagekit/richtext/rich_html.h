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
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QQuickTextDocument>

class QTextDocument;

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
    QColor onPrimary{Qt::white};
    QColor outlineVariant{Qt::lightGray};
    QColor error{Qt::red};
    QColor errorContainer{Qt::red};
    QColor onErrorContainer{Qt::darkRed};
    double headlineSmall = 24;
    double titleLarge = 20;
    double titleMedium = 16;
    double titleSmall = 14;
};

QColor over(const QColor &color, double alpha, const QColor &base);
// The notice tag style table as CSS for QTextDocument::setDefaultStyleSheet.
// dialog: with the dialog's row for "img".
QString noticeStyleSheet(const StyleColors &c, bool dialog = false);

// The article style table (tags and the class names of panel content) as
// CSS. Heading sizes come from the theme (24, 20, 17 and 15 when it has
// none); the code background is surface-container-highest at 55 %, the tint
// primary-container at 35 %.
QString articleStyleSheet(const StyleColors &c);
QColor articleCodeBackground(const StyleColors &c);
QColor articleTint(const StyleColors &c);
// The boxes of article content the renderer cannot draw as such, as tables:
// "info-box" and "faq-item" divs (a 4-wide primary bar beside a tinted cell),
// "oneclick-block" divs (a framed, tinted, centred cell), "html-btn" spans
// and links around them (a primary cell with the label), and rules (a thin
// line). A link without an address gets kNoAddressLink, so its tap is still
// reported.
QString articleBoxesAsTables(const QString &html, const StyleColors &c);
inline constexpr const char *kNoAddressLink = "rt-no-address:";

struct Segment {
    enum Kind { Html, Image };
    Kind kind = Html;
    QString html;
    QString src;
    QString alt;
    bool operator==(const Segment &) const = default;
};

// Outside HTML through the one sanitiser (htmlcontent::sanitizeRichHtml):
// nothing hidden, swallowing or loading is left.
QString dropHiddenContent(const QString &html);
// The distance of wrapped body lines: 1.6 (notices) or 1.65 (articles) times
// the 14-px body text.
double bodyLineHeight(bool article);
// Blocks outside tables without a line height of their own (text straight
// in the body or in a div, which the style sheet's body rule does not reach)
// get lineHeight as their least line height.
void spaceLooseLines(QTextDocument *document, double lineHeight);
// The document answers every resource it would load by itself (backgrounds,
// style sheets, files) with nothing: pictures come only from the image
// loader. A document asks its parent first, so it is put under a
// ResourceGate (itself under the document's owner). Once per document.
void refuseResources(QTextDocument *document);
class ResourceGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Every resource: refused.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl &name);
};
// Tables get drawn, collapsed borders and tinted header cells; blockquotes
// become a table with a 3-wide bar cell in the accent colour and the quote
// beside it; pre blocks a one-cell table on a tinted background.
// article: the article table's colours (quote bar primary at 60 %, pre on
// the code background, head cells tinted).
QString boxesAsTables(const QString &html, const StyleColors &c, bool article = false);
// Text runs and images in document order; images without a source are
// dropped, as are text runs with nothing to show.
QList<Segment> splitSegments(const QString &html);
// All of the above.
QList<Segment> prepareSegments(const QString &html, const StyleColors &c);
// An article: panel text in any shape (resolveRichHtmlData), hidden content
// dropped, article boxes and tables, split at images.
QList<Segment> prepareArticleSegments(const QString &content, const StyleColors &c);

} // namespace richtext

// QML: a prepared document for one text. Set `html`; read `segments`
// ({kind: "html"|"image", html, src, alt}) and `styleSheet`. The colours
// follow the theme; `baseColor` is the surface the text stands on. With
// `article`, `html` is panel text in any shape (plain, Markdown, HTML) and
// the article style table applies.
class RichHtml : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(bool dialog READ dialog WRITE setDialog NOTIFY htmlChanged)
    Q_PROPERTY(bool article READ article WRITE setArticle NOTIFY htmlChanged)
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY htmlChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(QString styleSheet READ styleSheet NOTIFY segmentsChanged)
public:
    explicit RichHtml(QObject *parent = nullptr);

    QString html() const { return m_html; }
    void setHtml(const QString &html);
    bool dialog() const { return m_dialog; }
    void setDialog(bool dialog);
    bool article() const { return m_article; }
    void setArticle(bool article);
    QColor baseColor() const { return m_base; }
    void setBaseColor(const QColor &color);
    QVariantList segments() const { return m_segments; }
    QString styleSheet() const { return m_styleSheet; }

    // Loads html into a text item's document under the style sheet.
    Q_INVOKABLE void render(QQuickTextDocument *document, const QString &html) const;
    // Opens an http, https or mailto link with the system; anything else
    // does nothing. True when it was handed on.
    Q_INVOKABLE bool openLink(const QString &address) const;
    // A tapped link's address as the owner gets it: undefined for a link
    // without one.
    Q_INVOKABLE QVariant linkAddress(const QString &link) const;

signals:
    void htmlChanged();
    void segmentsChanged();

private:
    void rebuild();
    richtext::StyleColors colors() const;

    QString m_html;
    bool m_dialog = false;
    bool m_article = false;
    QColor m_base;
    QVariantList m_segments;
    QString m_styleSheet;
};
