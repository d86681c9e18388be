/*
 * Reads JSON text through a SAX builder that counts nesting and turns a failure into a position
 * without quoting the input. parseReporting calls parseBounded, which drives the builder and sorts
 * the outcome into ok, too deep or malformed. For malformed text, the byte the builder recorded
 * then goes to parseErrorPosition.
 */
#include "foundation/json_errors.h"

#include <algorithm>

namespace json {

QString parseErrorPosition(const QByteArray &bytes, std::size_t byte)
{
    // The reader counts the byte it stopped at from 1.
    const qsizetype end = qsizetype(std::min<std::size_t>(byte, std::size_t(bytes.size())));
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i + 1 < end; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("invalid JSON at line %1, column %2 (byte %3)").arg(line).arg(end - lineStart).arg(qulonglong(byte));
}

namespace {

// The library's own value builder, refusing to open a list or object deeper
// than the limit: the reader then stops at once.
class DepthBoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // Passing false makes the base report errors by returning false instead of throwing.
    DepthBoundedBuilder(Json &root, int limit) : Base(root, false), m_limit(limit) {}

    // The depth check comes first, so the base never creates a container that is refused.
    bool start_object(std::size_t count) { return open() && Base::start_object(count); }
    bool start_array(std::size_t count) { return open() && Base::start_array(count); }
    bool end_object()
    {
        --m_depth;
        return Base::end_object();
    }
    bool end_array()
    {
        --m_depth;
        return Base::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &ex)
    {
        m_errorByte = position;
        return Base::parse_error(position, token, ex);
    }

    bool tooDeep() const { return m_tooDeep; }
    std::size_t errorByte() const { return m_errorByte; }

private:
    bool open()
    {
        // With a limit of 512, the 512th nested container opens and the 513th is refused.
        if (++m_depth > m_limit) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    int m_limit;
    int m_depth = 0;
    bool m_tooDeep = false;
    std::size_t m_errorByte = 0;
};

} // namespace

Json parseBounded(const char *begin, const char *end, ParseStatus *status, std::size_t *errorByte)
{
    Json value;
    bool ok = false;
    DepthBoundedBuilder builder(value, kMaxDepth);
    try {
        ok = Json::sax_parse(begin, end, &builder);
    } catch (const std::exception &) {
        ok = false;
    }
    // sax_parse returns false for both kinds of failure; only the builder's flag tells them apart.
    const ParseStatus result = ok ? ParseStatus::ok : builder.tooDeep() ? ParseStatus::tooDeep : ParseStatus::malformed;
    if (status)
        *status = result;
    if (errorByte)
        *errorByte = result == ParseStatus::ok ? 0 : builder.errorByte();
    if (result != ParseStatus::ok) {
        // A refused text may have left a partly built value behind.
        value = Json(Json::value_t::discarded);
    }
    return value;
}

Json parseReporting(const QByteArray &bytes, QString *error)
{
    ParseStatus status = ParseStatus::ok;
    std::size_t byte = 0;
    Json value = parseBounded(bytes.constData(), bytes.constData() + bytes.size(), &status, &byte);
    // A null error skips the message; the caller can still test the value with is_discarded().
    if (error) {
        if (status == ParseStatus::ok)
            error->clear();
        else if (status == ParseStatus::tooDeep)
            *error = QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxDepth);
        else
            *error = parseErrorPosition(bytes, byte);
    }
    return value;
}

} // namespace json
