#include "common/profile/yaml_writer.h"

#include "common/background_run.h"
#include "foundation/kept_threads.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input yields
// U+FFFD and consumes one byte, so the writer never emits invalid UTF-8.
char32_t nextCodePoint(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + extra >= s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters that may stand as they are inside a double-quoted or block
// text: the printable set of YAML minus the ones readers treat as line
// breaks or byte-order marks (NEL, LS, PS, BOM). Tab and line feed are
// handled by the callers.
bool isPlainPrintable(char32_t cp)
{
    if (cp >= 0x20 && cp <= 0x7E)
        return true;
    if (cp < 0xA0)
        return false; // C0, DEL, C1 (NEL included)
    if (cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF)
        return false;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    if (cp == 0xFFFE || cp == 0xFFFF)
        return false;
    return cp <= 0x10FFFF;
}

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// True when every character of s can be written without an escape (line
// feeds excepted) and the bytes are valid UTF-8.
bool allPlainPrintable(std::string_view s, bool allowLineFeed)
{
    if (isAscii(s)) {
        for (char c : s) {
            if (c == '\n' && allowLineFeed)
                continue;
            if (c < 0x20 || c == 0x7F)
                return false;
        }
        return true;
    }
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        const char32_t cp = nextCodePoint(s, i);
        if (cp == '\n' && allowLineFeed)
            continue;
        if (cp == kReplacement && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD"))
            return false; // malformed input
        if (!isPlainPrintable(cp))
            return false;
    }
    return true;
}

void appendHex(std::string &out, char prefix, char32_t cp, int digits)
{
    static const char *hex = "0123456789ABCDEF";
    out += '\\';
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(cp >> shift) & 0xF];
}

void appendEscaped(std::string &out, char32_t cp)
{
    switch (cp) {
    case 0x00: out += "\\0"; return;
    case 0x07: out += "\\a"; return;
    case 0x08: out += "\\b"; return;
    case 0x09: out += "\\t"; return;
    case 0x0A: out += "\\n"; return;
    case 0x0B: out += "\\v"; return;
    case 0x0C: out += "\\f"; return;
    case 0x0D: out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    default: break;
    }
    if (cp < 0x100)
        appendHex(out, 'x', cp, 2);
    else if (cp < 0x10000)
        appendHex(out, 'u', cp, 4);
    else
        appendHex(out, 'U', cp, 8);
}

// The first byte from `from` on that a quoted text cannot copy as it is: a
// quote, a backslash, a control character, DEL or a byte of a multi-byte
// character (s.size() when there is none).
std::size_t quotedRunEnd(std::string_view s, std::size_t from)
{
    const char *at = s.data() + from;
    const char *const end = s.data() + s.size();
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // Bytes of 0x80 and up read as negative: the signed "below 0x20"
        // test marks them too.
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del)));
        if (const int mask = _mm_movemask_epi8(special))
            return static_cast<std::size_t>(at - s.data()) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        at += 16;
    }
#endif
    for (; at < end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F)
            break;
    }
    return static_cast<std::size_t>(at - s.data());
}

void writeQuoted(std::string &out, std::string_view s)
{
    out += '"';
    // Runs that need no escape are copied whole.
    std::size_t run = 0;
    for (std::size_t i = quotedRunEnd(s, 0); i < s.size(); i = quotedRunEnd(s, i + 1)) {
        const auto c = static_cast<unsigned char>(s[i]);
        out.append(s.data() + run, i - run);
        if (c >= 0x80) {
            // From the first multi-byte character on, character by character
            // (everything before it is ASCII, so i starts a character).
            run = s.size();
            while (i < s.size()) {
                const char32_t cp = nextCodePoint(s, i);
                if (cp == '\\')
                    out += "\\\\";
                else if (cp == '"')
                    out += "\\\"";
                else if (isPlainPrintable(cp))
                    appendUtf8(out, cp);
                else
                    appendEscaped(out, cp);
            }
            break;
        }
        run = i + 1;
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            appendEscaped(out, c);
    }
    if (run < s.size())
        out.append(s.data() + run, s.size() - run);
    out += '"';
}

bool equalsLower(std::string_view s, std::string_view word)
{
    if (s.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A multi-line text goes into a literal block only when the block reads back
// byte for byte: no escapes needed, no tab, no first content line starting
// with a blank (it would set the indentation), and at most one final line
// feed (the block keeps exactly one).
bool literalBlockSafe(std::string_view s)
{
    if (!allPlainPrintable(s, true))
        return false;
    std::string_view body = s;
    if (!body.empty() && body.back() == '\n')
        body.remove_suffix(1);
    if (body.empty() || body.back() == '\n')
        return false;
    if (body.find_first_not_of('\n') == std::string_view::npos)
        return false;
    const size_t firstContent = body.find_first_not_of('\n');
    if (body[firstContent] == ' ')
        return false;
    // A line of blanks only at the end would count as trailing space.
    const size_t lastBreak = body.rfind('\n');
    const std::string_view lastLine = body.substr(lastBreak + 1);
    if (lastLine.find_first_not_of(' ') == std::string_view::npos)
        return false;
    return true;
}

#if defined(__GLIBC__)
// Whether most whole pages of the given bytes are yet to be handed out by the
// system (never touched, or given back).
bool mostlyNotResident(const char *data, std::size_t size)
{
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(pageSize - 1);
    if (last <= first)
        return false;
    std::vector<unsigned char> resident((last - first) / pageSize);
    if (mincore(reinterpret_cast<void *>(first), last - first, resident.data()) != 0)
        return false;
    const auto count = std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
    return static_cast<std::size_t>(count) * 2 < resident.size();
}
#endif

using namespace std::string_view_literals;

// The MD5 of a text handed over block by block, taken on a kept thread (see
// kept_threads) while the next blocks are written. A block must stay in place
// until it is hashed (see waitHashed).
//
// Waking a thread costs a few tens of microseconds here, a good part of a
// small build, so the text's thread never waits for the worker to wake:
// the worker is started only once a block is handed over with more to come
// (a text of one block is hashed where it is joined), and once the text is
// written, a block the worker has not started on is hashed by the joining
// thread itself, which then hashes the rest too. Nor does it wait for the
// worker to end: the worker holds the state it shares, and leaves on its own.
class BlockHasher {
public:
    BlockHasher() = default;
    BlockHasher(const BlockHasher &) = delete;
    BlockHasher &operator=(const BlockHasher &) = delete;
    ~BlockHasher() { letWorkerGo(); }

    // last: no more blocks follow.
    void add(std::string_view block, bool last)
    {
        bool asleep = false;
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->pending.push_back(block);
            m_state->handed.store(m_state->pending.size(), std::memory_order_release);
            asleep = m_state->asleep;
        }
        if (m_worker.running()) {
            if (asleep)
                m_state->wake.notify_one();
        } else if (!last && !m_workerTried) {
            m_workerTried = true;
            try {
                m_worker = kept_threads::start([state = m_state] { run(*state); });
            } catch (const std::system_error &) {
                // No thread to be had: hashed where the text is joined.
            }
        }
    }

    // Returns once the first count blocks handed over are hashed.
    void waitHashed(std::size_t count)
    {
        State &state = *m_state;
        std::unique_lock lock(state.mutex);
        if (!state.ownHash) {
            while (state.hashed < count && state.busy)
                state.hashedWake.wait(lock);
            if (state.hashed >= count)
                return;
            // The worker is not on a block (asleep, or not started yet):
            // from here on the hash is this thread's.
            state.closing = true;
            state.leaving.store(true, std::memory_order_relaxed);
            state.ownHash = true;
        }
        lock.unlock();
        m_state->wake.notify_one();
        while (state.hashed < count) {
            const std::string_view block = state.pending[state.hashed];
            state.hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(block.size())));
            ++state.hashed;
        }
    }

    // The digest of every block handed over.
    QByteArray result()
    {
        waitHashed(m_state->pending.size());
        letWorkerGo();
        return m_state->hash.result();
    }

private:
    struct State {
        QCryptographicHash hash{QCryptographicHash::Md5};
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable hashedWake;
        std::vector<std::string_view> pending;
        std::size_t hashed = 0;
        std::atomic<std::size_t> handed{0}; // pending.size(), read without the lock
        std::atomic<bool> leaving{false}; // closing, read without the lock
        bool asleep = false; // the worker waits for a wake-up call
        bool busy = false; // the worker is on a block, or goes on to the next without waiting
        bool closing = false;
        bool ownHash = false; // the hash has passed to the text's thread
    };

    // Woken for each block, the worker cost the text's thread a wake-up call
    // per block (a futex and, on a virtual machine, an interrupt to the
    // sleeping core), about a tenth of the build on a loaded machine. Once
    // done with a block, the worker watches for the next one for a while
    // (blocks come every few tenths of a millisecond) before it sleeps; a
    // block handed over while it watches needs no call. Sleeping for a
    // moment instead and looking again was slower: a sleep of 100 us lasts
    // 250 us on average here, and the join took over the blocks left.
    static constexpr auto kWatch = std::chrono::microseconds(500);

    static void run(State &state)
    {
        std::unique_lock lock(state.mutex);
        while (true) {
            if (!state.closing && state.hashed >= state.pending.size()) {
                const std::size_t hashed = state.hashed;
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + kWatch;
                while (state.handed.load(std::memory_order_acquire) <= hashed
                       && !state.leaving.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
#ifdef __SSE2__
                    _mm_pause();
#endif
                }
                lock.lock();
            }
            state.asleep = true;
            state.wake.wait(lock, [&] { return state.closing || state.hashed < state.pending.size(); });
            state.asleep = false;
            if (state.closing)
                return;
            state.busy = true;
            const std::string_view block = state.pending[state.hashed];
            lock.unlock();
            state.hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(block.size())));
            lock.lock();
            ++state.hashed;
            state.busy = false;
            state.hashedWake.notify_all();
        }
    }

    // Tells the worker to leave, and lets it do so on its own once it is off
    // the block it may be on (the blocks go once the hasher does).
    void letWorkerGo()
    {
        if (!m_worker.running())
            return;
        {
            std::unique_lock lock(m_state->mutex);
            m_state->closing = true;
            m_state->leaving.store(true, std::memory_order_relaxed);
            m_state->hashedWake.wait(lock, [&] { return !m_state->busy; });
        }
        m_state->wake.notify_one();
        m_worker.detach();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    kept_threads::Job m_worker;
    bool m_workerTried = false;
};

class Writer {
public:
    explicit Writer(std::string &out) : m_out(out) {}

    // A writer that frees every value once it is written and hands its text
    // over in blocks of about kReleasedBlock bytes, so the document shrinks
    // as the text grows and the text never grows by doubling one buffer.
    // A hasher, when given, is handed every block.
    Writer(std::string &out, std::vector<std::string> &blocks, BlockHasher *hasher = nullptr)
        : m_out(out), m_blocks(&blocks), m_hasher(hasher)
    {
        m_out.reserve(kReleasedBlock + kReleasedBlock / 4);
    }

    // Hands the last text over as a block.
    void finish()
    {
        if (m_blocks && !m_out.empty()) {
            handOver(true);
            m_out = std::string();
        }
    }

    static constexpr std::size_t kReleasedBlock = 64 * 1024;

    // Writes value from the current position; its further lines are indented
    // by indent spaces.
    void node(const Json &value, int indent)
    {
        switch (value.type()) {
        case Json::value_t::object:
            map(value, indent);
            break;
        case Json::value_t::array:
            list(value, indent);
            break;
        case Json::value_t::string:
            text(value.get_ref<const std::string &>(), indent);
            break;
        case Json::value_t::boolean:
            m_out += value.get<bool>() ? "true"sv : "false"sv;
            break;
        case Json::value_t::number_integer:
            m_out += std::to_string(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            m_out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            real(value.get<double>());
            break;
        case Json::value_t::binary: {
            Json items = Json::array();
            for (auto byte : value.get_binary())
                items.push_back(static_cast<int>(byte));
            list(items, indent);
            break;
        }
        default:
            m_out += "null"sv;
            break;
        }
    }

private:
    static bool isNonEmptyContainer(const Json &v)
    {
        return (v.is_object() || v.is_array()) && !v.empty();
    }

    void newline(int indent)
    {
        m_out += '\n';
        m_out.append(static_cast<size_t>(indent), ' ');
    }

    void map(const Json &value, int indent)
    {
        if (value.empty()) {
            m_out += "{}"sv;
            return;
        }
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                newline(indent);
            first = false;
            const std::string_view written = keyText(it.key());
            const Json &child = it.value();
            if (written.size() > kMaxImplicitKeyLength) {
                // Readers refuse a simple key this long: the explicit form.
                m_out += "? "sv;
                m_out += written;
                newline(indent);
                m_out += ':';
                if (isNonEmptyContainer(child))
                    newline(indent + 2);
                else
                    m_out += ' ';
                node(child, indent + 2);
                written_(child);
                continue;
            }
            m_out += written;
            if (isNonEmptyContainer(child)) {
                m_out += ':';
                newline(indent + 2);
            } else {
                m_out += ": "sv;
            }
            node(child, indent + 2);
            written_(child);
        }
    }

    void list(const Json &value, int indent)
    {
        if (value.empty()) {
            m_out += "[]"sv;
            return;
        }
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                newline(indent);
            first = false;
            m_out += "- "sv;
            node(item, indent + 2);
            written_(item);
        }
    }

    // YAML limits a simple (implicit) key to 1024 characters; bytes are
    // counted, which is never fewer.
    static constexpr size_t kMaxImplicitKeyLength = 1024;

    // The key as written: itself, or its quoted form in a scratch text.
    std::string_view keyText(const std::string &k)
    {
        if (!Yaml::keyNeedsQuoting(k))
            return k;
        m_quotedKey.clear();
        writeQuoted(m_quotedKey, k);
        return m_quotedKey;
    }

    void text(const std::string &s, int indent)
    {
        if (s.empty()) {
            m_out += "\"\""sv;
            return;
        }
        // A block needs a parent to indent under; a top-level text is quoted.
        if (indent > 0 && s.find('\n') != std::string::npos && literalBlockSafe(s)) {
            std::string_view body = s;
            if (body.back() == '\n') {
                body.remove_suffix(1);
                m_out += '|';
            } else {
                m_out += "|-"sv;
            }
            size_t start = 0;
            while (true) {
                const size_t end = body.find('\n', start);
                newline(indent);
                m_out.append(body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
                if (end == std::string_view::npos)
                    break;
                start = end + 1;
            }
            return;
        }
        writeQuoted(m_out, s);
    }

    void real(double d)
    {
        if (std::isnan(d)) {
            m_out += ".nan"sv;
        } else if (std::isinf(d)) {
            m_out += d > 0 ? ".inf"sv : "-.inf"sv;
        } else {
            // Always with a decimal point: "1e+300" is an integer-looking
            // text to YAML 1.1 readers, "1.0e+300" a float to every reader.
            std::string number = Json(d).dump();
            const size_t exponent = number.find_first_of("eE");
            if (exponent != std::string::npos && number.find('.') == std::string::npos)
                number.insert(exponent, ".0");
            m_out += number;
        }
    }

    // After a value is written: a releasing writer frees it (the document
    // was handed over to it, so the value is not const) and hands a full
    // block over.
    void written_(const Json &value)
    {
        if (!m_blocks)
            return;
        Json &written = const_cast<Json &>(value);
        // Its items are written and freed already: emptied first, the
        // value is freed without the library gathering them into a list.
        if (written.is_array())
            written.get_ref<Json::array_t &>().clear();
        else if (written.is_object())
            written.get_ref<Json::object_t &>().clear();
        written = Json();
        if (m_out.size() >= kReleasedBlock) {
            handOver();
            m_out = std::string();
            m_out.reserve(kReleasedBlock + kReleasedBlock / 4);
        }
    }

    // The text so far becomes the next block. Its bytes stay where they are
    // when the list of blocks grows (a block is never short enough to be held
    // inside the string itself, except the last, after which none is added).
    void handOver(bool last = false)
    {
        m_blocks->push_back(std::move(m_out));
        if (m_hasher)
            m_hasher->add(m_blocks->back(), last);
    }

    std::string &m_out;
    std::vector<std::string> *m_blocks = nullptr;
    BlockHasher *m_hasher = nullptr;
    std::string m_quotedKey;
};

} // namespace

bool Yaml::keyNeedsQuoting(std::string_view k)
{
    if (k.empty())
        return true;
    static constexpr std::array<std::string_view, 12> words = {"true", "false", "null", "yes", "no", "on",
                                                               "off", "y", "n", "~", "<<", "="};
    const auto isWord = [&] {
        return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return equalsLower(k, word); });
    };
    // Most keys are lowercase words joined by '-' or '_': none of the rules
    // below but the words can apply to them.
    if (k.front() >= 'a' && k.front() <= 'z'
        && std::all_of(k.begin(), k.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '_'; }))
        return isWord();
    if (!allPlainPrintable(k, false))
        return true; // control characters, line breaks, tabs, malformed bytes
    static constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";
    if (indicators.find(k.front()) != std::string_view::npos)
        return true;
    if (k.front() == ' ' || k.back() == ' ' || k.back() == ':')
        return true;
    // At the start of a line "..." (and "---", an indicator above) may read
    // as a document marker.
    if (k.substr(0, 3) == "..." || k.substr(0, 3) == "---")
        return true;
    if (k.find(": ") != std::string_view::npos || k.find(" #") != std::string_view::npos)
        return true;
    // Flow indicators are legal inside a plain key, but some readers trip on them.
    if (k.find_first_of(",[]{}") != std::string_view::npos)
        return true;
    if (isWord())
        return true;
    // Anything that starts like a number (decimal, hex, octal, float,
    // exponent, date, sexagesimal), and the special floats.
    size_t p = (k.front() == '+') ? 1 : 0;
    if (p < k.size()) {
        if (isDigit(k[p]))
            return true;
        if (k[p] == '.' && p + 1 < k.size() && isDigit(k[p + 1]))
            return true;
        const std::string_view rest = k.substr(p);
        if (equalsLower(rest, ".inf") || equalsLower(rest, ".nan"))
            return true;
    }
    return false;
}

std::string Yaml::encodeUtf8(const Json &value)
{
    std::string out;
    Writer(out).node(value, 0);
    out += '\n';
    return out;
}

QByteArray Yaml::encodeUtf8Releasing(Json &&value, QByteArray *md5)
{
    std::vector<std::string> blocks;
    std::optional<BlockHasher> hasher;
    if (md5)
        hasher.emplace();
    {
        std::string out;
        Writer writer(out, blocks, hasher ? &*hasher : nullptr);
        Json document = std::move(value);
        writer.node(document, 0);
        out += '\n';
        writer.finish();
    } // the rest of the document goes before the text is joined
    std::size_t size = 0;
    for (const std::string &block : blocks)
        size += block.size();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
#if defined(__GLIBC__)
    // The freed document lies in small pieces the allocator keeps, and the
    // text is one large block. Where the block takes pages the system has yet
    // to hand out (the first build, or one larger than the last), the two
    // would add up: the free pages are given back first. Otherwise the block
    // takes memory at hand, and nothing is given back that the next build
    // would have to take from the system again.
    if (mostlyNotResident(bytes.data(), size))
        malloc_trim(0);
#endif
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        bytes.append(blocks[i].data(), static_cast<qsizetype>(blocks[i].size()));
        if (hasher)
            hasher->waitHashed(i + 1);
        std::string().swap(blocks[i]);
    }
    if (hasher)
        *md5 = hasher->result();
    else if (md5)
        *md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    return bytes;
}

QString Yaml::encode(const Json &value)
{
    return QString::fromStdString(encodeUtf8(value));
}

QCoro::Task<QString> encodeYamlTask(Json value)
{
    return runInBackground([value = std::move(value)]() { return Yaml::encode(value); });
}
