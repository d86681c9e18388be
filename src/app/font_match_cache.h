#pragma once
// Answers of the system's font matching kept for the process.
//
// Qt's font cache is per thread, so each thread that lays text out (the
// warm-up thread, the QML loader thread, the GUI thread) makes its own font
// engine for each face, and each new engine asks fontconfig for the
// rendering options of its font file at its size: a match against every
// installed font, about 3 M instructions a face with a few hundred fonts.
// The answer depends only on the question and the configuration's fonts, so
// font_match_cache.cpp keeps it: the executable's FcFontMatch stands before
// the library's (the loader binds Qt's calls to it), asks the library once
// for each question about a font file and hands out copies of the first
// answer after that. The configuration's substitutions that make the
// question (FcConfigSubstitute, about 1 M instructions) are kept the same
// way: an equal pattern is edited into the kept result. A face made ahead
// on the warm-up thread then costs the GUI thread no match of its own, and
// the pixels stay the same. Once the start is over no other thread makes
// faces ahead, so the app lets the kept answers go then (setKeeping).

#include <cstddef>

namespace font_match_cache {

struct Counts {
    std::size_t asked = 0;  // matches asked for a font file
    std::size_t answered = 0;  // of those, answered from what was kept
    std::size_t substitutionsAsked = 0;  // the same for the substitutions before a match
    std::size_t substitutionsAnswered = 0;
};

// What the process asked so far.
Counts counts();

// Whether answers are kept (from the start, true). false lets every kept
// answer go and sends the questions after it straight to the library; true
// keeps them again.
void setKeeping(bool on);

// The answers and substitutions kept now.
std::size_t keptCount();

} // namespace font_match_cache
