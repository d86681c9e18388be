#pragma once
// The text faces a signed-in start draws on its first frames (the home
// page's rail and the dashboard), and the font engines made for them ahead
// of time: a face's first use asks the system's font matching for it, a
// millisecond or so each on the GUI thread, which the start can do while it
// waits for the root view to be read instead of while it builds the page.

#include <QFont>
#include <QList>

struct TextFace {
    int pixelSize = 0;
    int weight = QFont::Normal;
    bool operator==(const TextFace &) const = default;
};

// Pixel size and weight of each face, at text scale 1, the most used first.
QList<TextFace> signedInStartFaces();

// Makes the engine of each face of base's family for the calling thread's
// font cache (the GUI thread's, where the pages lay their texts out).
void prepareTextFaces(const QList<TextFace> &faces, const QFont &base);
