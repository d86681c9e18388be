#include "app/font_match_cache.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using MatchFn = FcPattern *(*)(FcConfig *, FcPattern *, FcResult *);
using SubstituteFn = FcBool (*)(FcConfig *, FcPattern *, FcMatchKind);

MatchFn libraryMatch()
{
    static const MatchFn fn = reinterpret_cast<MatchFn>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return fn;
}

SubstituteFn librarySubstitute()
{
    static const SubstituteFn fn = reinterpret_cast<SubstituteFn>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    return fn;
}

bool asksAboutAFile(FcPattern *p)
{
    FcValue file;
    return p && FcPatternGet(p, FC_FILE, 0, &file) == FcResultMatch;
}

// Whether every value is bound strongly or weakly (the two bindings a
// pattern can be given again through the library's interface).
bool rebuildable(FcPattern *p)
{
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    if (!FcPatternIterIsValid(p, &it))
        return true;
    do {
        const char *object = FcPatternIterGetObject(p, &it);
        const int n = FcPatternIterValueCount(p, &it);
        for (int i = 0; i < n; ++i) {
            FcValue v;
            FcValueBinding b;
            if (FcPatternGetWithBinding(p, object, i, &v, &b) != FcResultMatch
                || (b != FcValueBindingStrong && b != FcValueBindingWeak))
                return false;
        }
    } while (FcPatternIterNext(p, &it));
    return true;
}

// Makes p hold what from holds: the same objects, values in the same order
// and the same bindings.
void rebuild(FcPattern *p, FcPattern *from)
{
    std::vector<const char *> objects;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    if (FcPatternIterIsValid(p, &it)) {
        do
            objects.push_back(FcPatternIterGetObject(p, &it));
        while (FcPatternIterNext(p, &it));
    }
    // The names are the library's own (they outlive the pattern's values).
    for (const char *object : objects)
        FcPatternDel(p, object);
    FcPatternIterStart(from, &it);
    if (!FcPatternIterIsValid(from, &it))
        return;
    do {
        const char *object = FcPatternIterGetObject(from, &it);
        const int n = FcPatternIterValueCount(from, &it);
        for (int i = 0; i < n; ++i) {
            FcValue v;
            FcValueBinding b;
            if (FcPatternGetWithBinding(from, object, i, &v, &b) != FcResultMatch)
                continue;
            if (b == FcValueBindingWeak)
                FcPatternAddWeak(p, object, v, FcTrue);
            else
                FcPatternAdd(p, object, v, FcTrue);
        }
    } while (FcPatternIterNext(from, &it));
}

// Equal values and equal bindings (a weak and a strong value score
// differently in the match; FcPatternEqual compares the values only).
bool samePattern(FcPattern *a, FcPattern *b)
{
    if (!FcPatternEqual(a, b))
        return false;
    FcPatternIter it;
    FcPatternIterStart(a, &it);
    if (!FcPatternIterIsValid(a, &it))
        return true;
    do {
        const char *object = FcPatternIterGetObject(a, &it);
        const int n = FcPatternIterValueCount(a, &it);
        for (int i = 0; i < n; ++i) {
            FcValue va, vb;
            FcValueBinding ba, bb;
            if (FcPatternGetWithBinding(a, object, i, &va, &ba) != FcResultMatch
                || FcPatternGetWithBinding(b, object, i, &vb, &bb) != FcResultMatch || ba != bb)
                return false;
        }
    } while (FcPatternIterNext(a, &it));
    return true;
}

struct Kept {
    FcPattern *question;
    FcPattern *answer;
    FcResult result;
};

struct KeptSubstitution {
    FcPattern *before;
    FcPattern *after;
    FcBool done;
};

// The fonts the answers were found among: a new configuration, or fonts
// added to or taken from it, start the kept answers afresh.
struct FontsSeen {
    FcConfig *config = nullptr;
    FcFontSet *system = nullptr;
    int systemCount = -1;
    FcFontSet *application = nullptr;
    int applicationCount = -1;
    bool operator==(const FontsSeen &) const = default;
};

FontsSeen fontsOf(FcConfig *config)
{
    FontsSeen seen;
    seen.config = config;
    seen.system = FcConfigGetFonts(config, FcSetSystem);
    seen.systemCount = seen.system ? seen.system->nfont : -1;
    seen.application = FcConfigGetFonts(config, FcSetApplication);
    seen.applicationCount = seen.application ? seen.application->nfont : -1;
    return seen;
}

// A start asks about a few dozen faces; past this many the rest go to the
// library unkept.
constexpr std::size_t keptAtMost = 256;

struct Store {
    std::mutex lock;
    // Read without the lock; set under it.
    std::atomic<bool> keeping{true};
    FontsSeen seen;
    std::unordered_multimap<FcChar32, Kept> kept;
    std::unordered_multimap<FcChar32, KeptSubstitution> substitutions;
    font_match_cache::Counts counts;

    // Under the lock: starts afresh when the fonts are not those seen.
    void follow(FcConfig *current)
    {
        const FontsSeen now = fontsOf(current);
        if (now == seen)
            return;
        clear();
        seen = now;
        // Held, so that its address names this configuration while kept.
        FcConfigReference(current);
    }

    void clear()
    {
        for (auto &[hash, k] : kept) {
            FcPatternDestroy(k.question);
            FcPatternDestroy(k.answer);
        }
        kept.clear();
        for (auto &[hash, k] : substitutions) {
            FcPatternDestroy(k.before);
            FcPatternDestroy(k.after);
        }
        substitutions.clear();
        if (seen.config)
            FcConfigDestroy(seen.config);
        seen = {};
    }
};

Store &store()
{
    // Never destroyed: fonts are matched until the process ends.
    static Store *s = new Store;
    return *s;
}

} // namespace

namespace font_match_cache {

Counts counts()
{
    Store &s = store();
    std::lock_guard guard(s.lock);
    return s.counts;
}

void setKeeping(bool on)
{
    Store &s = store();
    std::lock_guard guard(s.lock);
    s.keeping = on;
    if (!on)
        s.clear();
}

std::size_t keptCount()
{
    Store &s = store();
    std::lock_guard guard(s.lock);
    return s.kept.size() + s.substitutions.size();
}

} // namespace font_match_cache

extern "C" FcPattern *FcFontMatch(FcConfig *config, FcPattern *p, FcResult *result)
{
    const MatchFn match = libraryMatch();
    // Only the questions a font engine asks about its own file are kept.
    if (!store().keeping || !asksAboutAFile(p))
        return match(config, p, result);
    FcConfig *current = config ? config : FcConfigGetCurrent();
    if (!current)
        return match(config, p, result);
    const FcChar32 hash = FcPatternHash(p);
    Store &s = store();
    {
        std::lock_guard guard(s.lock);
        ++s.counts.asked;
        s.follow(current);
        auto [from, to] = s.kept.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (samePattern(it->second.question, p)) {
                ++s.counts.answered;
                if (result)
                    *result = it->second.result;
                return FcPatternDuplicate(it->second.answer);
            }
        }
    }
    // Asked outside the lock: threads match in parallel (the first answer
    // to two equal questions is kept).
    FcResult found = FcResultNoMatch;
    FcPattern *answer = match(config, p, &found);
    if (result)
        *result = found;
    if (!answer)
        return answer;
    std::lock_guard guard(s.lock);
    if (s.keeping && fontsOf(current) == s.seen && s.kept.size() < keptAtMost)
        s.kept.emplace(hash, Kept{FcPatternDuplicate(p), FcPatternDuplicate(answer), found});
    return answer;
}

// The configuration's substitutions for a font engine's question (before
// the match): the same edits for an equal pattern, so the edited pattern is
// kept too and an equal one is made to hold it again.
extern "C" FcBool FcConfigSubstitute(FcConfig *config, FcPattern *p, FcMatchKind kind)
{
    const SubstituteFn substitute = librarySubstitute();
    if (kind != FcMatchPattern || !store().keeping || !asksAboutAFile(p))
        return substitute(config, p, kind);
    FcConfig *current = config ? config : FcConfigGetCurrent();
    if (!current)
        return substitute(config, p, kind);
    const FcChar32 hash = FcPatternHash(p);
    Store &s = store();
    {
        std::lock_guard guard(s.lock);
        ++s.counts.substitutionsAsked;
        s.follow(current);
        auto [from, to] = s.substitutions.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (samePattern(it->second.before, p)) {
                ++s.counts.substitutionsAnswered;
                rebuild(p, it->second.after);
                return it->second.done;
            }
        }
    }
    FcPattern *before = FcPatternDuplicate(p);
    const FcBool done = substitute(config, p, kind);
    std::lock_guard guard(s.lock);
    if (before && done && rebuildable(p) && s.keeping && fontsOf(current) == s.seen
        && s.substitutions.size() < keptAtMost) {
        s.substitutions.emplace(hash, KeptSubstitution{before, FcPatternDuplicate(p), done});
        return done;
    }
    if (before)
        FcPatternDestroy(before);
    return done;
}
