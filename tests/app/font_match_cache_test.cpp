// The process's kept font-matching answers (font_match_cache.h): the same
// answers as the library's, kept only for equal questions about a font
// file, started afresh when the fonts change, and reached by Qt's own calls.

#include "app/font_match_cache.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using MatchFn = FcPattern *(*)(FcConfig *, FcPattern *, FcResult *);
using SubstituteFn = FcBool (*)(FcConfig *, FcPattern *, FcMatchKind);

void *library()
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the tests
    // compare against the very copy the program uses, not a second one. The handle is looked up
    // once and kept; it is null if the library is not loaded.
    static void *handle = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    return handle;
}

// The library's own functions, past the executable's.
MatchFn libraryMatch()
{
    // Looking the symbol up through the library's own handle bypasses a function of the same name
    // defined by the executable. Calls made this way therefore neither use the kept answers nor
    // move their counters.
    return library() ? reinterpret_cast<MatchFn>(dlsym(library(), "FcFontMatch")) : nullptr;
}

SubstituteFn librarySubstitute()
{
    return library() ? reinterpret_cast<SubstituteFn>(dlsym(library(), "FcConfigSubstitute")) : nullptr;
}

struct PatternDeleter {
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

QByteArray fileOf(FcPattern *p)
{
    // The string belongs to the pattern, so it is copied into the QByteArray and stays valid after
    // the pattern is destroyed. A pattern without a file gives an empty array.
    FcChar8 *file = nullptr;
    return FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch ? QByteArray(reinterpret_cast<char *>(file)) : QByteArray();
}

// The file of the installed font the system matches for family, as a font
// engine names it in its question.
QByteArray installedFile(const char *family, int weight)
{
    Pattern p(FcPatternCreate());
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(p.get(), FC_WEIGHT, weight);
    // Fontconfig expects both substitutions, in this order, before a match. The match itself goes
    // to the library, so looking up a file adds no match question to the counters. It needs
    // libraryMatch() to be non-null.
    FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    FcResult result;
    Pattern match(libraryMatch()(nullptr, p.get(), &result));
    return match ? fileOf(match.get()) : QByteArray();
}

// A font engine's question: its family, file and index at a pixel size,
// with the configuration's substitutions, as Qt's font database asks it.
Pattern engineQuestionBefore(const QByteArray &file, double pixelSize, bool weakFamily)
{
    Pattern p(FcPatternCreate());
    FcValue family;
    family.type = FcTypeString;
    family.u.s = reinterpret_cast<const FcChar8 *>("Test Family");
    // The binding is the only difference between the two branches: the family text is the same,
    // but a weak binding gives it less say in matching. This lets a test ask two questions with
    // equal values that must not share an answer.
    if (weakFamily)
        FcPatternAddWeak(p.get(), FC_FAMILY, family, true);
    else
        FcPatternAdd(p.get(), FC_FAMILY, family, true);
    FcPatternAddString(p.get(), FC_FILE, reinterpret_cast<const FcChar8 *>(file.constData()));
    FcPatternAddInteger(p.get(), FC_INDEX, 0);
    FcPatternAddDouble(p.get(), FC_PIXEL_SIZE, pixelSize);
    return p;
}

Pattern engineQuestion(const QByteArray &file, double pixelSize, bool weakFamily = false)
{
    Pattern p = engineQuestionBefore(file, pixelSize, weakFamily);
    // The library's substitution is called directly so that preparing a match question leaves the
    // substitution counters and kept substitutions alone.
    librarySubstitute()(nullptr, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    return p;
}

// Equal objects, values in the same order and bindings.
bool identical(FcPattern *a, FcPattern *b)
{
    // This settles the values first; the walk below adds the bindings, comparing the value at each
    // position of one pattern with the value at the same position of the other.
    if (!FcPatternEqual(a, b))
        return false;
    FcPatternIter it;
    FcPatternIterStart(a, &it);
    int objects = 0;
    if (FcPatternIterIsValid(a, &it)) {
        do {
            ++objects;
            const char *object = FcPatternIterGetObject(a, &it);
            const int n = FcPatternIterValueCount(a, &it);
            for (int i = 0; i < n; ++i) {
                FcValue va, vb;
                FcValueBinding ba, bb;
                // The lookup in b fails when b has fewer values for the object, which counts as a
                // difference. Values are counted in a only, so extra ones in b are not noticed by
                // this loop.
                if (FcPatternGetWithBinding(a, object, i, &va, &ba) != FcResultMatch
                    || FcPatternGetWithBinding(b, object, i, &vb, &bb) != FcResultMatch || ba != bb || !FcValueEqual(va, vb))
                    return false;
            }
        } while (FcPatternIterNext(a, &it));
    }
    // The walk visits the objects of a, so an object present only in b shows up here as a higher
    // count. Two empty patterns compare 0 with 0 and are identical.
    return objects == FcPatternObjectCount(b);
}

// One engine question of a table: its font file, size and whether the family
// is bound weakly.
struct Case {
    const char *name;
    QByteArray file;
    double pixelSize;
    bool weakFamily;
};

// The four questions both tables ask, at sizes (size, size + 1) no other
// test of this program asks about.
std::vector<Case> questionsAt(double size, const QByteArray &regular, const QByteArray &bold)
{
    // The rows must differ from one another, because the tests expect each to be new when first
    // asked. With size 17.25 the second row asks at 18.25, and the last repeats the first row's
    // values with only the family's binding changed.
    return {
        {"regular file", regular, size, false},
        {"same file, another size", regular, size + 1, false},
        {"bold file", bold, size, false},
        {"same values, the family bound weakly", regular, size, true},
    };
}

Pattern askProcess(FcPattern *question, FcResult *result)
{
    // The name as any caller in the process binds it (Qt's calls included).
    return Pattern(FcFontMatch(nullptr, question, result));
}

} // namespace

// Each question is put to the library directly for the expected answer, then twice to the process.
// The first asking must reach the library and the second must be served from what was kept, with
// both giving the library's pattern and result code.
TEST(FontMatchCache, AnswersAsTheLibraryDoesAndKeepsOnlyEqualQuestions)
{
    ASSERT_NE(libraryMatch(), nullptr);
    // Differing addresses show that the program binds the name to its own function. Were they
    // equal, the counter checks below would have nothing to measure.
    ASSERT_NE(reinterpret_cast<void *>(&FcFontMatch), reinterpret_cast<void *>(libraryMatch()))
        << "the program's FcFontMatch is the library's: nothing is kept";
    const QByteArray regular = installedFile("sans-serif", FC_WEIGHT_REGULAR);
    const QByteArray bold = installedFile("sans-serif", FC_WEIGHT_BOLD);
    ASSERT_FALSE(regular.isEmpty());

    const std::vector<Case> cases = questionsAt(17.25, regular, bold);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pattern question = engineQuestion(c.file, c.pixelSize, c.weakFamily);
        FcResult expectedResult = FcResultNoMatch;
        Pattern expected(libraryMatch()(nullptr, question.get(), &expectedResult));
        ASSERT_TRUE(expected);

        // The counters are running totals for the process, so only differences are checked. If
        // asked and answered stand at 5 and 2 here, the first asking must make them 6 and 2, and
        // the second must raise answered to 3.
        const font_match_cache::Counts before = font_match_cache::counts();
        FcResult first = FcResultNoMatch;
        Pattern firstAnswer = askProcess(question.get(), &first);
        const font_match_cache::Counts afterFirst = font_match_cache::counts();
        EXPECT_EQ(afterFirst.asked, before.asked + 1);
        EXPECT_EQ(afterFirst.answered, before.answered) << "a new question goes to the library";

        FcResult second = FcResultNoMatch;
        Pattern secondAnswer = askProcess(question.get(), &second);
        const font_match_cache::Counts afterSecond = font_match_cache::counts();
        EXPECT_EQ(afterSecond.answered, afterFirst.answered + 1) << "an equal question is answered from what was kept";

        for (FcPattern *answer : {firstAnswer.get(), secondAnswer.get()}) {
            ASSERT_NE(answer, nullptr);
            EXPECT_TRUE(FcPatternEqual(answer, expected.get()));
        }
        EXPECT_EQ(first, expectedResult);
        EXPECT_EQ(second, expectedResult);
        EXPECT_EQ(fileOf(secondAnswer.get()), fileOf(expected.get()));
        // Each caller owns its copy.
        EXPECT_NE(firstAnswer.get(), secondAnswer.get());
    }

    // A question without a file (a family's fallbacks, an alias) is not kept.
    Pattern familyOnly(FcPatternCreate());
    FcPatternAddString(familyOnly.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(nullptr, familyOnly.get(), FcMatchPattern);
    FcDefaultSubstitute(familyOnly.get());
    const font_match_cache::Counts before = font_match_cache::counts();
    FcResult result;
    Pattern a = askProcess(familyOnly.get(), &result);
    Pattern b = askProcess(familyOnly.get(), &result);
    // The asked counter covers only questions that can be kept, so these two leave it unchanged
    // even though they are equal to each other.
    EXPECT_EQ(font_match_cache::counts().asked, before.asked);
    EXPECT_EQ(fileOf(a.get()), fileOf(b.get()));
}

// Substitution edits the pattern in place, so each step builds a fresh pattern from the same
// inputs: one edited by the library as the reference, one that is new to the process and one that
// should be edited from what was kept. The return value must agree too.
TEST(FontMatchCache, SubstitutionsOfAnEqualQuestionAreEditedIntoItAsTheLibraryEditsThem)
{
    ASSERT_NE(librarySubstitute(), nullptr);
    const QByteArray regular = installedFile("sans-serif", FC_WEIGHT_REGULAR);
    const QByteArray bold = installedFile("sans-serif", FC_WEIGHT_BOLD);
    ASSERT_FALSE(regular.isEmpty());
    const std::vector<Case> cases = questionsAt(21.25, regular, bold);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pattern expected = engineQuestionBefore(c.file, c.pixelSize, c.weakFamily);
        const FcBool expectedDone = librarySubstitute()(nullptr, expected.get(), FcMatchPattern);

        const font_match_cache::Counts before = font_match_cache::counts();
        Pattern first = engineQuestionBefore(c.file, c.pixelSize, c.weakFamily);
        EXPECT_EQ(FcConfigSubstitute(nullptr, first.get(), FcMatchPattern), expectedDone);
        const font_match_cache::Counts afterFirst = font_match_cache::counts();
        EXPECT_EQ(afterFirst.substitutionsAsked, before.substitutionsAsked + 1);
        EXPECT_EQ(afterFirst.substitutionsAnswered, before.substitutionsAnswered) << "a new pattern goes to the library";

        Pattern second = engineQuestionBefore(c.file, c.pixelSize, c.weakFamily);
        EXPECT_EQ(FcConfigSubstitute(nullptr, second.get(), FcMatchPattern), expectedDone);
        EXPECT_EQ(font_match_cache::counts().substitutionsAnswered, afterFirst.substitutionsAnswered + 1)
            << "an equal pattern is edited from what was kept";
        EXPECT_TRUE(identical(first.get(), expected.get()));
        EXPECT_TRUE(identical(second.get(), expected.get()));
        // Compared in both directions because identical() counts values only in its first
        // argument; the swapped call catches values that only the second pattern has.
        EXPECT_TRUE(identical(expected.get(), second.get()));

        // And the match of the edited pattern is the library's.
        FcDefaultSubstitute(second.get());
        // The defaults are filled in on both patterns only after the comparison above, since a
        // match needs them. The two matches then show that a pattern edited from what was kept
        // leads to the same font as one edited by the library.
        FcDefaultSubstitute(expected.get());
        FcResult result;
        Pattern matched(FcFontMatch(nullptr, second.get(), &result));
        Pattern expectedMatch(libraryMatch()(nullptr, expected.get(), &result));
        ASSERT_TRUE(matched && expectedMatch);
        EXPECT_TRUE(identical(matched.get(), expectedMatch.get()));
    }

    // Other kinds of substitution (the font's, after a match) and patterns
    // without a file are not kept.
    const font_match_cache::Counts before = font_match_cache::counts();
    // This has the same values as the first row, whose substitution is already kept, so the kind
    // of substitution alone must keep it out of the counters.
    Pattern fontKind = engineQuestionBefore(regular, 21.25, false);
    FcConfigSubstitute(nullptr, fontKind.get(), FcMatchFont);
    Pattern familyOnly(FcPatternCreate());
    FcPatternAddString(familyOnly.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(nullptr, familyOnly.get(), FcMatchPattern);
    EXPECT_EQ(font_match_cache::counts().substitutionsAsked, before.substitutionsAsked);
}

// First shows that the question is being answered from what was kept; without that, the library
// call after the font is added would prove nothing. The same question is then asked twice more:
// once to go to the library, once to be served from the new answer.
TEST(FontMatchCache, AFontAddedToTheConfigurationStartsTheKeptAnswersAfresh)
{
    const QByteArray regular = installedFile("sans-serif", FC_WEIGHT_REGULAR);
    ASSERT_FALSE(regular.isEmpty());
    Pattern question = engineQuestion(regular, 19.25);
    FcResult result;
    (void)askProcess(question.get(), &result);
    const font_match_cache::Counts kept = font_match_cache::counts();
    (void)askProcess(question.get(), &result);
    ASSERT_EQ(font_match_cache::counts().answered, kept.answered + 1);

    // An application font (the installed file again: another entry of the
    // configuration's fonts all the same).
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(regular.constData())));
    const font_match_cache::Counts added = font_match_cache::counts();
    Pattern afresh = askProcess(question.get(), &result);
    EXPECT_EQ(font_match_cache::counts().answered, added.answered) << "asked the library again";
    Pattern expected(libraryMatch()(nullptr, question.get(), &result));
    EXPECT_TRUE(FcPatternEqual(afresh.get(), expected.get()));
    (void)askProcess(question.get(), &result);
    EXPECT_EQ(font_match_cache::counts().answered, added.answered + 1) << "and kept the new answer";
    // The added font belongs to the process-wide configuration, so it is removed again before
    // other tests run in this process.
    FcConfigAppFontClear(nullptr);
}

TEST(FontMatchCache, QtsEngineOfAFaceMadeOnAnotherThreadCostsThisThreadNoMatch)
{
    // Qt's font cache is per thread: the engine is made twice, the match
    // asked once.
    QFont font;
    // The size and weight form a question the other tests here do not ask, so the first engine
    // made for it has to go to the library.
    font.setPixelSize(37);
    font.setWeight(QFont::Bold);
    const font_match_cache::Counts before = font_match_cache::counts();
    std::unique_ptr<QThread> other(QThread::create([font]() { (void)QFontMetricsF(font).height(); }));
    other->start();
    // The other thread must have finished before the counters are read, or its questions would be
    // counted as this thread's.
    ASSERT_TRUE(other->wait(30000));
    const font_match_cache::Counts afterOther = font_match_cache::counts();
    ASSERT_GT(afterOther.asked, before.asked) << "Qt's font engine asks through the program's FcFontMatch";
    (void)QFontMetricsF(font).height();
    const font_match_cache::Counts afterThis = font_match_cache::counts();
    EXPECT_GT(afterThis.answered, afterOther.answered);
    // Every question asked since afterOther must have been answered from what was kept: if this
    // thread asks 3, answered must also grow by 3. The check above rules out passing with 0 equal
    // to 0.
    EXPECT_EQ(afterThis.asked - afterOther.asked, afterThis.answered - afterOther.answered)
        << "every question of this thread's engine was answered from what was kept";
    EXPECT_GT(afterThis.substitutionsAnswered, afterOther.substitutionsAnswered);
    EXPECT_EQ(afterThis.substitutionsAsked - afterOther.substitutionsAsked,
              afterThis.substitutionsAnswered - afterOther.substitutionsAnswered);
}

// Fills both kinds of kept entry, switches keeping off and checks that the store is emptied and
// the results still equal the library's, then switches it on again.
TEST(FontMatchCache, NotKeepingLetsTheAnswersGoAndStillAnswersAsTheLibrary)
{
    const QByteArray regular = installedFile("sans-serif", FC_WEIGHT_REGULAR);
    ASSERT_FALSE(regular.isEmpty());
    Pattern question = engineQuestion(regular, 23.25);
    FcResult result;
    (void)askProcess(question.get(), &result);
    Pattern before = engineQuestionBefore(regular, 23.25, false);
    // Keeps a substitution next to the match answer, so that letting go is tried on both kinds.
    FcConfigSubstitute(nullptr, before.get(), FcMatchPattern);
    ASSERT_GT(font_match_cache::keptCount(), 0u);

    font_match_cache::setKeeping(false);
    EXPECT_EQ(font_match_cache::keptCount(), 0u) << "every kept answer and substitution is let go";
    const font_match_cache::Counts off = font_match_cache::counts();
    // Two rounds are needed because an answer wrongly kept in the first would only be used in the
    // second.
    for (int i = 0; i < 2; ++i) {
        Pattern answer = askProcess(question.get(), &result);
        Pattern expected(libraryMatch()(nullptr, question.get(), &result));
        ASSERT_TRUE(answer && expected);
        EXPECT_TRUE(identical(answer.get(), expected.get()));
        Pattern edited = engineQuestionBefore(regular, 23.25, false);
        Pattern expectedEdit = engineQuestionBefore(regular, 23.25, false);
        FcConfigSubstitute(nullptr, edited.get(), FcMatchPattern);
        librarySubstitute()(nullptr, expectedEdit.get(), FcMatchPattern);
        EXPECT_TRUE(identical(edited.get(), expectedEdit.get()));
    }
    EXPECT_EQ(font_match_cache::counts().asked, off.asked) << "the questions went straight to the library";
    EXPECT_EQ(font_match_cache::counts().substitutionsAsked, off.substitutionsAsked);
    EXPECT_EQ(font_match_cache::keptCount(), 0u);

    // Keeping is a process-wide switch, so it is turned back on for the tests that follow.
    font_match_cache::setKeeping(true);
    (void)askProcess(question.get(), &result);
    (void)askProcess(question.get(), &result);
    // Of the two askings, the first goes to the library because the old answer is gone and only
    // the second is served, hence plus 1. An answer that had survived the switch would give plus
    // 2.
    EXPECT_EQ(font_match_cache::counts().answered, off.answered + 1) << "kept again";
}
