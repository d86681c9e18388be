#include "core/core_message_codec.h"

#include "foundation/kept_threads.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Builds the value of a message from the parser's events, one open list or
// object per level, so nothing recurses. Texts are moved out of the parser
// (one with room to spare is copied to its exact size first: the value of a
// large message is held at its own size, not at the size of a reading
// buffer); a list whose number of items is given is made at that size (a
// long one with a little room to spare, see kListRoom); an object's members
// are gathered first and moved into it when it closes.
// Levels are kept once made, so their member lists are reused.
class ValueBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return put(Json(value)); }
    bool string(string_t &value)
    {
        if (value.capacity() > value.size() && value.size() > kShortText)
            return put(Json(string_t(value)));
        return put(Json(std::move(value)));
    }
    bool binary(binary_t &value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    // count: the number of items, or std::size_t(-1) when not known.
    bool start_array(std::size_t count) { return open(false, count); }
    bool key(string_t &key)
    {
        if (key.capacity() > key.size() && key.size() > kShortText)
            m_levels[m_depth - 1].key = string_t(key);
        else
            m_levels[m_depth - 1].key = std::move(key);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        m_errorPosition = position;
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    std::size_t errorPosition() const { return m_errorPosition; }
    Json take() { return std::move(m_root); }

    // A stand-in for a value read elsewhere at the same time (see
    // FastCoreMessageReader): a binary value, which no JSON text gives. At
    // most one per message.
    bool standIn()
    {
        m_standInLevels = m_depth;
        return put(Json::binary({}));
    }

    // Puts the value read elsewhere where its stand-in ended up, once the
    // whole message is read. A repeated key may have replaced the stand-in:
    // then the value is dropped, as a repeated key's earlier value is.
    void fillStandIn(Json &&value)
    {
        Json *standIn = m_overwroteAfterStandIn ? findStandIn(m_root) : m_standIn;
        if (standIn)
            *standIn = std::move(value);
    }

private:
    // The longest text held inside a string itself, without a buffer.
    static constexpr std::size_t kShortText = 15;
    // A list of at least kLongList items gets room for 1/kListRoom more, so
    // adding a few items to it later (the build puts its own rules before a
    // profile's) does not copy the whole list into a new one beside it.
    static constexpr std::size_t kLongList = 1024;
    static constexpr std::size_t kListRoom = 64;

    struct Level {
        bool isObject = false;
        Json list;
        std::vector<std::pair<std::string, Json>> members;
        std::string key;
    };

    bool open(bool isObject, std::size_t count = std::size_t(-1))
    {
        if (m_depth >= std::size_t(kMaxCoreMessageDepth)) {
            m_tooDeep = true;
            return false;
        }
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        Level &level = m_levels[m_depth++];
        level.isObject = isObject;
        if (!isObject) {
            level.list = Json::array();
            if (count != std::size_t(-1))
                level.list.get_ref<Json::array_t &>().reserve(count >= kLongList ? count + count / kListRoom : count);
        }
        return true;
    }

    bool close()
    {
        Level &level = m_levels[--m_depth];
        Json value;
        if (level.isObject) {
            value = objectOf(level.members);
            level.members.clear();
        } else {
            value = std::move(level.list);
            level.list = Json();
        }
        // The value that holds the stand-in is made: its items stay where
        // they are from now on (moving a value moves none of them), unless a
        // repeated key replaces a value around it (then it is looked for).
        if (m_standInLevels != 0 && m_depth + 1 == m_standInLevels)
            m_standIn = findStandInAmongItems(value);
        return put(std::move(value));
    }

    static Json *findStandInAmongItems(Json &container)
    {
        for (Json &item : container)
            if (item.is_binary())
                return &item;
        return nullptr;
    }

    // The stand-in anywhere in value, without recursion.
    static Json *findStandIn(Json &value)
    {
        std::vector<Json *> pending{&value};
        while (!pending.empty()) {
            Json *at = pending.back();
            pending.pop_back();
            if (at->is_binary())
                return at;
            if (at->is_structured())
                for (Json &item : *at)
                    pending.push_back(&item);
        }
        return nullptr;
    }

    bool put(Json &&value)
    {
        if (m_depth == 0) {
            m_root = std::move(value);
            return true;
        }
        Level &level = m_levels[m_depth - 1];
        if (level.isObject)
            level.members.emplace_back(std::move(level.key), std::move(value));
        else
            level.list.get_ref<Json::array_t &>().push_back(std::move(value));
        return true;
    }

    // A repeated key keeps its first place and its last value, as the
    // library's own reader does.
    Json objectOf(std::vector<std::pair<std::string, Json>> &members)
    {
        Json object = Json::object();
        auto &map = object.get_ref<Json::object_t &>();
        auto &entries = static_cast<std::vector<std::pair<const std::string, Json>> &>(map);
        entries.reserve(members.size());
        // Small objects are searched; larger ones remember where each key went.
        constexpr std::size_t kSearched = 16;
        std::unordered_map<std::string_view, std::size_t> places;
        if (members.size() > kSearched)
            places.reserve(members.size());
        for (auto &[key, value] : members) {
            std::size_t place = entries.size();
            if (members.size() > kSearched) {
                if (const auto found = places.find(key); found != places.end())
                    place = found->second;
            } else {
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].first == key)
                        place = i;
            }
            if (place < entries.size()) {
                entries[place].second = std::move(value);
                if (m_standInLevels != 0)
                    m_overwroteAfterStandIn = true;
                continue;
            }
            entries.emplace_back(std::move(key), std::move(value));
            if (members.size() > kSearched)
                places.emplace(entries.back().first, place);
        }
        return object;
    }

    Json m_root;
    std::vector<Level> m_levels;
    std::size_t m_depth = 0;
    bool m_tooDeep = false;
    std::size_t m_errorPosition = 0;
    // The number of levels open when the stand-in was put (0: none put), and
    // where it is once the value holding it is made.
    std::size_t m_standInLevels = 0;
    Json *m_standIn = nullptr;
    bool m_overwroteAfterStandIn = false;
};

// The first byte from `at` on that is not a JSON blank (or `end`).
const char *blanksEnd(const char *at, const char *end)
{
    while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
        ++at;
    return at;
}

// Whether the bytes at `at` are `run`; passes them if so.
bool passRun(const char *&at, const char *end, std::string_view run)
{
    if (std::size_t(end - at) < run.size() || std::memcmp(at, run.data(), run.size()) != 0)
        return false;
    at += run.size();
    return true;
}

// The high bit of each of the eight bytes at `at` that is a quote or a
// backslash, or 0 when none is; the lowest bit set always marks the first
// such byte (read little-endian), a byte after it may be marked wrongly.
std::uint64_t quoteOrBackslashInEight(const char *at)
{
    std::uint64_t x;
    std::memcpy(&x, at, sizeof x);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t quote = x ^ (ones * std::uint64_t('"'));
    const std::uint64_t backslash = x ^ (ones * std::uint64_t('\\'));
    return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
}

// Reads one quoted text of a message into a std::string: plain runs are
// scanned eight bytes at a time and copied whole; escapes and multi-byte
// characters are checked as the library checks them. Moves the position it
// is given.
class JsonTextReader {
public:
    JsonTextReader(const char *&at, const char *end, std::string &text) : m_at(at), m_end(end), m_text(text) {}

    // Whether none of the eight bytes ends a plain run: a quote, a backslash,
    // a control character or a byte of a multi-byte character.
    static bool plainEight(const char *at)
    {
        std::uint64_t x;
        std::memcpy(&x, at, sizeof x);
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        // Bytes of 0x80 and up, bytes below 0x20, quotes and backslashes.
        return ((x & highs) | ((x - ones * 0x20) & ~x & highs) | quoteOrBackslashInEight(at)) == 0;
    }

    // The first byte from `at` on that ends a plain run (or `end`).
    static const char *plainRunEnd(const char *at, const char *end)
    {
#ifdef __SSE2__
        // Sixteen bytes at a time where the processor has the instructions.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            // Bytes of 0x80 and up read as negative, so the signed "below
            // 0x20" test marks them too.
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                                 _mm_cmplt_epi8(bytes, space));
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0)
                return at + __builtin_ctz(unsigned(mask));
            at += 16;
        }
#endif
        while (end - at >= 8 && plainEight(at))
            at += 8;
        while (at < end) {
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++at;
        }
        return at;
    }

private:
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u".
    bool readUnit(std::uint32_t &unit)
    {
        if (m_end - m_at < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_at[i]);
            if (digit < 0)
                return false;
            unit = unit * 16 + std::uint32_t(digit);
        }
        m_at += 4;
        return true;
    }

    void appendUtf8(std::uint32_t code)
    {
        if (code < 0x80) {
            m_text.push_back(char(code));
        } else if (code < 0x800) {
            m_text.push_back(char(0xC0 | (code >> 6)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            m_text.push_back(char(0xE0 | (code >> 12)));
            m_text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        } else {
            m_text.push_back(char(0xF0 | (code >> 18)));
            m_text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            m_text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    bool readEscape()
    {
        if (m_at == m_end)
            return false;
        const char c = *m_at++;
        switch (c) {
        case '"': m_text.push_back('"'); return true;
        case '\\': m_text.push_back('\\'); return true;
        case '/': m_text.push_back('/'); return true;
        case 'b': m_text.push_back('\b'); return true;
        case 'f': m_text.push_back('\f'); return true;
        case 'n': m_text.push_back('\n'); return true;
        case 'r': m_text.push_back('\r'); return true;
        case 't': m_text.push_back('\t'); return true;
        case 'u': {
            std::uint32_t unit = 0;
            if (!readUnit(unit))
                return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint32_t low = 0;
                if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                    return false;
                m_at += 2;
                if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(unit);
            return true;
        }
        default:
            return false;
        }
    }

    // One well-formed multi-byte character (RFC 3629), copied as it is.
    bool readCharacter()
    {
        const auto byte = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(m_at[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        if (byte(1) < low || byte(1) > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        m_text.append(m_at, std::size_t(length));
        m_at += length;
        return true;
    }

public:
    // A quoted text into the text; the position is on the opening quote and
    // moves past the closing one.
    bool read()
    {
        ++m_at;
        m_text.clear();
        while (true) {
            const char *run = m_at;
            m_at = plainRunEnd(m_at, m_end);
            m_text.append(run, std::size_t(m_at - run));
            if (m_at == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++m_at;
                if (!readEscape())
                    return false;
            } else if (!readCharacter()) {
                return false;
            }
        }
    }

private:
    const char *&m_at;
    const char *m_end;
    std::string &m_text;
};

// A quoted text of a message, read from its opening quote (where `at` is) and
// moved past its closing one: a text of plain bytes (ASCII without escapes)
// is viewed where it stands in the message, any other is put together in
// `scratch`. None when the text is malformed.
struct QuotedText {
    std::string_view text;
    bool plain = false;
};

std::optional<QuotedText> readQuotedText(const char *&at, const char *end, std::string &scratch)
{
    const char *start = at + 1;
    const char *stop = JsonTextReader::plainRunEnd(start, end);
    if (stop < end && *stop == '"') {
        at = stop + 1;
        return QuotedText{std::string_view(start, std::size_t(stop - start)), true};
    }
    if (!JsonTextReader(at, end, scratch).read())
        return std::nullopt;
    return QuotedText{scratch, false};
}

// A reader for the messages the core sends, which hands the same events to
// the value builder as the library's reader does, only faster: texts are
// scanned eight bytes at a time and copied in runs instead of byte by byte.
// Whatever it is not sure of (any error, a byte-order mark, a number the
// library would read as a float because it does not fit, a float that
// under- or overflows) makes it give up, and the library's reader reads the
// message again: the value and every error stay the library's own.
//
// A large message is held at its own size: every text gets a buffer of its
// exact length, and the lists are counted in a first quick pass over the
// bytes so each is made at its final size instead of growing by doubling.
//
// In a message of 256 KiB or more, the list or object that leaves the two
// threads the least time (a profile's rules) is read on a second thread while
// this one reads the rest, and put in place when both are done.
class FastCoreMessageReader {
public:
    FastCoreMessageReader(QByteArrayView bytes, ValueBuilder &builder)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size()), m_builder(builder)
    {
        m_recordSpans = bytes.size() >= kSharedMessageBytes;
        if (bytes.size() >= kCountedMessageBytes && !countListItems()) {
            m_listItems.clear();
            m_shared = {};
        }
    }

    bool read()
    {
        if (!m_shared.start)
            return readAll();
        ValueBuilder part;
        bool partRead = false;
        std::exception_ptr partError;
        const Span span = m_shared;
        kept_threads::Job worker;
        try {
            worker = kept_threads::start([&] {
                try {
                    std::vector<std::size_t> items(m_listItems.begin() + std::ptrdiff_t(span.firstList),
                                                   m_listItems.begin() + std::ptrdiff_t(span.endList));
                    partRead = FastCoreMessageReader(span.start, span.end, part, std::move(items)).readAll();
                } catch (...) {
                    partError = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            // No thread to be had: all of it here.
            m_shared = {};
            return readAll();
        }
        bool read = false;
        try {
            read = readAll();
        } catch (...) {
            worker.wait();
            throw;
        }
        worker.wait();
        if (partError)
            std::rethrow_exception(partError);
        if (!read || !partRead)
            return false;
        m_builder.fillStandIn(part.take());
        return true;
    }

private:
    // A list or object of the message: its bytes, and the places of the lists
    // in it (itself included) in m_listItems.
    struct Span {
        const char *start = nullptr;
        const char *end = nullptr;
        std::size_t firstList = 0;
        std::size_t endList = 0;
        std::size_t objects = 0; // the objects in it, itself included
    };

    // The reader of one shared value, with its lists' counts.
    FastCoreMessageReader(const char *start, const char *end, ValueBuilder &builder, std::vector<std::size_t> listItems)
        : m_at(start), m_end(end), m_builder(builder), m_listItems(std::move(listItems))
    {
    }

    bool readAll()
    {
        bool needValue = true;
        while (true) {
            if (needValue) {
                skipBlanks();
                if (m_at == m_end)
                    return false;
                if (m_at == m_shared.start) {
                    // Read by the other thread: a stand-in here.
                    if (!m_builder.standIn())
                        return false;
                    m_at = m_shared.end;
                    m_nextList = m_shared.endList;
                    needValue = false;
                    continue;
                }
                const char c = *m_at;
                if (c == '{' || c == '[') {
                    ++m_at;
                    const bool isObject = c == '{';
                    if (!(isObject ? m_builder.start_object(std::size_t(-1)) : m_builder.start_array(nextListItems())))
                        return false;
                    if (m_depth == std::size_t(kMaxCoreMessageDepth))
                        return false;
                    m_open[m_depth++] = isObject;
                    skipBlanks();
                    if (m_at < m_end && *m_at == (isObject ? '}' : ']')) {
                        ++m_at;
                        if (!closeLevel())
                            return false;
                        needValue = false;
                    } else if (isObject && !readKey()) {
                        return false;
                    }
                    continue;
                }
                if (!readScalar())
                    return false;
                needValue = false;
                continue;
            }
            skipBlanks();
            if (m_depth == 0)
                return m_at == m_end;
            if (m_at == m_end)
                return false;
            const char c = *m_at++;
            const bool inObject = m_open[m_depth - 1];
            if (c == ',') {
                if (inObject) {
                    skipBlanks();
                    if (!readKey())
                        return false;
                }
                needValue = true;
            } else if (c == (inObject ? '}' : ']')) {
                if (!closeLevel())
                    return false;
            } else {
                return false;
            }
        }
    }

    // From this size on, a message's lists are counted before it is read.
    static constexpr qsizetype kCountedMessageBytes = 64 * 1024;
    // From this size on (a profile of a thousand proxies is twice that), a
    // message has a part read on a second thread; a part of less than
    // 1/kSharedPartShare of the message is not. Below it a thread would cost
    // more than it saves.
    static constexpr qsizetype kSharedMessageBytes = 256 * 1024;
    static constexpr std::ptrdiff_t kSharedPartShare = 8;

    // The number of items of the next list, from the counting pass, or
    // std::size_t(-1) when not counted.
    std::size_t nextListItems()
    {
        if (m_nextList >= m_listItems.size())
            return std::size_t(-1);
        return m_listItems[m_nextList++];
    }

    // The part the two threads take the least time over when the second
    // thread reads it and this one the rest, the message itself aside. Time
    // is reckoned in bytes plus kObjectBytes per object, twice that for an
    // object of the second thread: its allocations come from a heap of its
    // own that has none of the first thread's freed room, which makes many
    // small objects slower to make there (a profile's proxies take about
    // twice as long on it; its rules, texts only, the same).
    void chooseShared(const std::vector<Span> &parts, std::size_t messageBytes, std::size_t objects)
    {
        constexpr std::size_t kObjectBytes = 200;
        const std::size_t whole = messageBytes + kObjectBytes * objects;
        // Worth a thread only when it saves an eighth of the time at least.
        std::size_t best = whole - whole / 8;
        for (const Span &part : parts) {
            const auto bytes = std::size_t(part.end - part.start);
            const std::size_t second = bytes + 2 * kObjectBytes * part.objects;
            const std::size_t first = whole - bytes - kObjectBytes * part.objects;
            if (std::max(first, second) < best) {
                best = std::max(first, second);
                m_shared = part;
            }
        }
    }

    // The counting pass: the number of items of every list, in the order the
    // lists open (commas at the list's own level, plus one unless it is
    // empty). Texts are skipped sixteen or eight bytes at a time. Only the
    // nesting is checked; false when it does not match, and then nothing is
    // counted. The counts only size the lists: the reading proper checks
    // everything.
    bool countListItems()
    {
        enum : unsigned char { plain, quote, openList, openObject, closeList, closeObject, comma, backslash };
        static constexpr std::array<unsigned char, 256> kinds = [] {
            std::array<unsigned char, 256> table{};
            table['"'] = quote;
            table['['] = openList;
            table['{'] = openObject;
            table[']'] = closeList;
            table['}'] = closeObject;
            table[','] = comma;
            table['\\'] = backslash;
            return table;
        }();
        constexpr std::size_t kInObject = std::size_t(-1);
        std::vector<std::size_t> open; // per open level: its list's place in m_listItems, or kInObject
        std::vector<Span> spans; // per open level, when spans are recorded: where it starts
        std::size_t *items = nullptr; // the count of the innermost level when it is a list
        const char *at = m_at;
        const std::ptrdiff_t messageBytes = m_end - m_at;
        std::vector<Span> parts; // lists and objects large enough to be shared
        std::size_t objects = 0;
        while (true) {
            while (at < m_end && kinds[static_cast<unsigned char>(*at)] == plain)
                ++at;
            if (at == m_end) {
                if (!open.empty())
                    return false;
                chooseShared(parts, std::size_t(messageBytes), objects);
                return true;
            }
            const unsigned char kind = kinds[static_cast<unsigned char>(*at++)];
            if (kind == quote) {
                if (!skipTextFrom(at))
                    return false;
            } else if (kind == comma) {
                if (items)
                    ++*items;
            } else if (kind == openList || kind == openObject) {
                if (open.size() >= std::size_t(kMaxCoreMessageDepth))
                    return false;
                if (m_recordSpans)
                    spans.push_back({at - 1, nullptr, m_listItems.size(), 0, objects});
                if (kind == openObject) {
                    ++objects;
                    open.push_back(kInObject);
                    items = nullptr;
                    continue;
                }
                open.push_back(m_listItems.size());
                const char *next = blanksEnd(at, m_end);
                m_listItems.push_back(next < m_end && *next == ']' ? 0 : 1);
                items = &m_listItems.back();
            } else if (kind == closeList || kind == closeObject) {
                if (open.empty() || (open.back() == kInObject) != (kind == closeObject))
                    return false;
                open.pop_back();
                if (m_recordSpans) {
                    Span span = spans.back();
                    spans.pop_back();
                    if (!open.empty() && (at - span.start) * kSharedPartShare >= messageBytes) {
                        span.end = at;
                        span.endList = m_listItems.size();
                        span.objects = objects - span.objects;
                        parts.push_back(span);
                    }
                }
                items = open.empty() || open.back() == kInObject ? nullptr : &m_listItems[open.back()];
            } else {
                return false; // a backslash outside a text
            }
        }
    }

    // Moves at past the closing quote of a text whose opening quote it
    // follows; false when the text does not end.
    bool skipTextFrom(const char *&at) const
    {
        while (true) {
            at = quoteOrBackslashFrom(at, m_end);
            if (at == m_end)
                return false;
            if (*at++ == '"')
                return true;
            if (at == m_end)
                return false;
            ++at; // the escaped byte
        }
    }

    // The first quote or backslash from `at` on (or `end`).
    static const char *quoteOrBackslashFrom(const char *at, const char *end)
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
            if (mask != 0)
                return at + __builtin_ctz(unsigned(mask));
            at += 16;
        }
#endif
        while (end - at >= 8) {
            if (const std::uint64_t found = quoteOrBackslashInEight(at)) {
                if constexpr (std::endian::native == std::endian::little)
                    at += std::countr_zero(found) / 8;
                break;
            }
            at += 8;
        }
        while (at < end && *at != '"' && *at != '\\')
            ++at;
        return at;
    }

    void skipBlanks() { m_at = blanksEnd(m_at, m_end); }

    bool closeLevel()
    {
        const bool isObject = m_open[--m_depth];
        return isObject ? m_builder.end_object() : m_builder.end_array();
    }

    bool readKey()
    {
        const std::optional<QuotedText> read = readText();
        if (!read)
            return false;
        std::string key(read->text);
        if (!m_builder.key(key))
            return false;
        skipBlanks();
        if (m_at == m_end || *m_at != ':')
            return false;
        ++m_at;
        return true;
    }

    bool literal(std::string_view word) { return passRun(m_at, m_end, word); }

    bool readScalar()
    {
        switch (*m_at) {
        case '"': {
            const std::optional<QuotedText> read = readText();
            if (!read)
                return false;
            std::string text(read->text);
            return m_builder.string(text);
        }
        case 't':
            return literal("true") && m_builder.boolean(true);
        case 'f':
            return literal("false") && m_builder.boolean(false);
        case 'n':
            return literal("null") && m_builder.null();
        default:
            return readNumber();
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool readNumber()
    {
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        if (m_at == m_end)
            return false;
        if (*m_at == '0') {
            ++m_at;
        } else if (*m_at >= '1' && *m_at <= '9') {
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
        } else {
            return false;
        }
        bool isFloat = false;
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            if (m_at == m_end || !isDigit(*m_at))
                return false;
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
            isFloat = true;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (m_at == m_end || !isDigit(*m_at))
                return false;
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
            isFloat = true;
        }
        if (isFloat) {
            double value = 0;
            const auto [end, error] = std::from_chars(start, m_at, value);
            if (error != std::errc() || end != m_at || !std::isfinite(value))
                return false;
            static const std::string noText;
            return m_builder.number_float(value, noText);
        }
        if (*start == '-') {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(start, m_at, value);
            return error == std::errc() && end == m_at && m_builder.number_integer(value);
        }
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(start, m_at, value);
        return error == std::errc() && end == m_at && m_builder.number_unsigned(value);
    }

    // The quoted text at the position; one that is not plain is put
    // together in m_escaped, which keeps its buffer from text to text. The
    // builder is given a copy of its exact length.
    std::optional<QuotedText> readText()
    {
        if (m_at == m_end || *m_at != '"')
            return std::nullopt;
        return readQuotedText(m_at, m_end, m_escaped);
    }

    const char *m_at;
    const char *m_end;
    ValueBuilder &m_builder;
    std::bitset<kMaxCoreMessageDepth> m_open; // per open level: an object (else a list)
    std::size_t m_depth = 0;
    std::vector<std::size_t> m_listItems; // per list, in the order they open: its number of items
    std::size_t m_nextList = 0;
    bool m_recordSpans = false;
    Span m_shared; // read by a second thread (none when its start is null)
    std::string m_escaped; // a text with escapes or multi-byte characters, while it is read
};

// Reads the callback that carries log lines, {"method": "message",
// "arguments": event or list of events} where every event is {"type": "log",
// "data": {"LogLevel": level, "Payload": text}}, straight into log records,
// with no value in between: the lines come by the thousand per second. The
// layout the core writes is tried first as whole runs of bytes; otherwise
// keys and words are compared token by token where they stand. A plain
// payload is converted from where it stands. Any other shape (another method, event or key, a
// repeated key, a value of another kind, an unknown level, a key or word
// written with escapes) makes it give up, and the message is read the general
// way, which gives the same records.
class CoreLogCallReader {
public:
    // `scratch` takes the texts that are not plain.
    CoreLogCallReader(QByteArrayView bytes, std::string &scratch)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size()), m_scratch(scratch)
    {
    }

    // Whether the message is such a callback; its lines are then in `logs`,
    // all with the stamp of now.
    bool read(QVarLengthArray<Log, 1> &logs)
    {
        if (readCompact(logs))
            return true;
        if (!object("method", "arguments", [&](int which) { return which == 0 ? word("message") : events(logs); }))
            return false;
        skipBlanks();
        return m_at == m_end;
    }

private:
    // One log line as the core writes it, without blanks and with the keys
    // in its order, matched as whole runs of bytes. Gives up (with the
    // position and the lines as they were) on any other layout.
    bool readCompact(QVarLengthArray<Log, 1> &logs)
    {
        const char *start = m_at;
        if (exactly(R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":)")) {
            Log &log = logs.emplace_back();
            if (readLevel(log.logLevel) && exactly(R"(,"Payload":)") && text(log.payload) && exactly("}}}") && m_at == m_end) {
                log.dateTime = Log::stampNow();
                return true;
            }
            logs.removeLast();
        }
        m_at = start;
        return false;
    }

    // The bytes at the position are `run`, and are passed.
    bool exactly(std::string_view run) { return passRun(m_at, m_end, run); }

    void skipBlanks() { m_at = blanksEnd(m_at, m_end); }

    // The next byte after blanks is `c`, and is passed.
    bool next(char c)
    {
        skipBlanks();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // The next value is the quoted `text`, written plainly; passed if so.
    bool word(std::string_view text)
    {
        skipBlanks();
        const std::size_t size = text.size();
        if (std::size_t(m_end - m_at) < size + 2 || m_at[0] != '"' || m_at[size + 1] != '"'
            || std::memcmp(m_at + 1, text.data(), size) != 0)
            return false;
        m_at += size + 2;
        return true;
    }

    // The next key is `name` followed by its colon; both are passed if so,
    // nothing is otherwise.
    bool key(std::string_view name)
    {
        const char *start = m_at;
        if (word(name) && next(':'))
            return true;
        m_at = start;
        return false;
    }

    // An object whose keys are exactly `first` and `second`, each once and in
    // either order; `readValue(i)` reads the value of key i (0 or 1).
    template <typename ReadValue>
    bool object(std::string_view first, std::string_view second, ReadValue &&readValue)
    {
        bool seen[2] = {false, false};
        if (!next('{'))
            return false;
        do {
            const int which = !seen[0] && key(first) ? 0 : !seen[1] && key(second) ? 1 : -1;
            if (which < 0 || !readValue(which))
                return false;
            seen[which] = true;
        } while (next(','));
        return next('}') && seen[0] && seen[1];
    }

    // A quoted text. A plain one (ASCII without escapes) is converted from
    // where it stands, any other is decoded into the scratch text first.
    bool text(QString &out)
    {
        skipBlanks();
        if (m_at == m_end || *m_at != '"')
            return false;
        const std::optional<QuotedText> read = readQuotedText(m_at, m_end, m_scratch);
        if (!read)
            return false;
        const auto size = qsizetype(read->text.size());
        out = read->plain ? QString::fromLatin1(read->text.data(), size) : QString::fromUtf8(read->text.data(), size);
        return true;
    }

    // One event or a list of them.
    bool events(QVarLengthArray<Log, 1> &logs)
    {
        if (!next('['))
            return event(logs);
        if (next(']'))
            return true;
        do {
            if (!event(logs))
                return false;
        } while (next(','));
        return next(']');
    }

    // The data is read in place; a message that fails is dropped whole.
    bool event(QVarLengthArray<Log, 1> &logs)
    {
        return object("type", "data", [&](int which) { return which == 0 ? word("log") : logData(logs.emplace_back()); });
    }

    bool logData(Log &log)
    {
        if (!object("LogLevel", "Payload", [&](int which) { return which == 0 ? readLevel(log.logLevel) : text(log.payload); }))
            return false;
        log.dateTime = Log::stampNow();
        return true;
    }

    bool readLevel(LogLevel &level)
    {
        static constexpr auto kLevelWords = [] {
            std::array<std::string_view, EnumMeta<LogLevel>::wires.size()> words{};
            for (std::size_t i = 0; i < words.size(); ++i)
                words[i] = EnumMeta<LogLevel>::wires[i];
            return words;
        }();
        for (std::size_t i = 0; i < kLevelWords.size(); ++i) {
            if (word(kLevelWords[i])) {
                level = static_cast<LogLevel>(i);
                return true;
            }
        }
        return false;
    }

    const char *m_at;
    const char *m_end;
    std::string &m_scratch;
};

template <typename J>
DecodedCoreMessage decodeValue(J &&value)
{
    if (!value.is_object())
        throw CoreMessageFormatError(QStringLiteral("Core transport data is not an object"));
    if (!value.contains("method"))
        return CoreMethodResponse::fromJson(std::forward<J>(value));
    CoreMethodCall call = CoreMethodCall::fromJson(std::forward<J>(value));
    DecodedCoreCall decoded{call.method, {}, {}};
    if (call.method == CoreMethod::message)
        decoded.events = coreEventsFromData(std::move(call.arguments));
    return decoded;
}

} // namespace

Json parseCoreMessage(QByteArrayView bytes)
{
    {
        ValueBuilder fast;
        if (FastCoreMessageReader(bytes, fast).read())
            return fast.take();
    }
    ValueBuilder builder;
    const bool parsed = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    if (parsed)
        return builder.take();
    if (builder.tooDeep())
        throw CoreMessageFormatError(QStringLiteral("Core transport data is nested deeper than %1 levels").arg(kMaxCoreMessageDepth));
    if (!bytes.isValidUtf8())
        throw CoreMessageFormatError(QStringLiteral("Core transport data is not UTF-8"));
    throw CoreMessageFormatError(QStringLiteral("Core transport data is not valid JSON (at byte %1)").arg(qulonglong(builder.errorPosition())));
}

bool readCoreLogCallback(QByteArrayView bytes, QVarLengthArray<Log, 1> &logs)
{
    // Texts that are not plain are decoded here; the room serves the next
    // message of the thread, up to a bound.
    constexpr std::size_t kKeptScratchRoom = 64 * 1024;
    thread_local std::string scratch;
    const qsizetype before = logs.size();
    const bool read = CoreLogCallReader(bytes, scratch).read(logs);
    if (scratch.capacity() > kKeptScratchRoom)
        std::string().swap(scratch);
    if (!read)
        logs.resize(before);
    return read;
}

DecodedCoreMessage decodeCoreMessage(QByteArrayView bytes)
{
    QVarLengthArray<Log, 1> logs;
    if (readCoreLogCallback(bytes, logs))
        return DecodedCoreCall{CoreMethod::message, {}, std::move(logs)};
    return decodeValue(parseCoreMessage(bytes));
}
