#include "core/core_message_codec.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Builds the value of a message from the parser's events, one open list or
// object per level, so nothing recurses. Texts are moved out of the parser;
// an object's members are gathered first and moved into it when it closes.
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
    bool string(string_t &value) { return put(Json(std::move(value))); }
    bool binary(binary_t &value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool key(string_t &key)
    {
        m_levels.back().key = std::move(key);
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

private:
    struct Level {
        bool isObject = false;
        Json list;
        std::vector<std::pair<std::string, Json>> members;
        std::string key;
    };

    bool open(bool isObject)
    {
        if (m_levels.size() >= std::size_t(kMaxCoreMessageDepth)) {
            m_tooDeep = true;
            return false;
        }
        Level level;
        level.isObject = isObject;
        if (!isObject)
            level.list = Json::array();
        m_levels.push_back(std::move(level));
        return true;
    }

    bool close()
    {
        Level level = std::move(m_levels.back());
        m_levels.pop_back();
        return put(level.isObject ? objectOf(std::move(level.members)) : std::move(level.list));
    }

    bool put(Json &&value)
    {
        if (m_levels.empty()) {
            m_root = std::move(value);
            return true;
        }
        Level &level = m_levels.back();
        if (level.isObject)
            level.members.emplace_back(std::move(level.key), std::move(value));
        else
            level.list.get_ref<Json::array_t &>().push_back(std::move(value));
        return true;
    }

    // A repeated key keeps its first place and its last value, as the
    // library's own reader does.
    static Json objectOf(std::vector<std::pair<std::string, Json>> &&members)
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
    bool m_tooDeep = false;
    std::size_t m_errorPosition = 0;
};

template <typename J>
DecodedCoreMessage decodeValue(J &&value)
{
    if (!value.is_object())
        throw CoreMessageFormatError(QStringLiteral("Core transport data is not an object"));
    if (!value.contains("method"))
        return CoreMethodResponse::fromJson(std::forward<J>(value));
    CoreMethodCall call = CoreMethodCall::fromJson(std::forward<J>(value));
    DecodedCoreCall decoded{call.method, {}};
    if (call.method == CoreMethod::message)
        decoded.events = coreEventsFromData(std::move(call.arguments));
    return decoded;
}

} // namespace

Json parseCoreMessage(QByteArrayView bytes)
{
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

DecodedCoreMessage decodeCoreMessage(QByteArrayView bytes)
{
    return decodeValue(parseCoreMessage(bytes));
}
