/*
 * Renders a notice's Markdown to an HTML text with cmark-gfm.
 */
#include "common/notice/notice_content.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>

namespace notices {

QString markdownToHtml(const QString &markdown)
{
    static std::once_flag registered;
    std::call_once(registered, []() { cmark_gfm_core_extensions_ensure_registered(); });

    // CMARK_OPT_UNSAFE lets raw HTML through; without it cmark-gfm leaves it out of the output.
    const int options = CMARK_OPT_DEFAULT | CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
    cmark_parser *parser = cmark_parser_new(options);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *doc = cmark_parser_finish(parser);
    // The extension list belongs to the parser, so the parser has to outlive the rendering.
    char *html = cmark_render_html(doc, options, cmark_parser_get_syntax_extensions(parser));
    const QString out = QString::fromUtf8(html);
    // The rendered text comes from cmark's default malloc-based allocator, hence free and not
    // delete.
    std::free(html);
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return out;
}

} // namespace notices
