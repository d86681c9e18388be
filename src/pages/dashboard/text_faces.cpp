#include "pages/dashboard/text_faces.h"

#include <QFontMetricsF>

QList<TextFace> signedInStartFaces()
{
    // Kept equal to the pages' texts by ShellInProcess.EveryTextFaceOfTheSignedInStartIsAmongThoseMadeAhead.
    return {
        {14, QFont::Normal},   {14, QFont::Medium},   {12, QFont::Normal},   {12, QFont::Medium}, {12, QFont::DemiBold},
        {12, QFont::Bold},     {11, QFont::Medium},   {11, QFont::DemiBold}, {10, QFont::DemiBold}, {13, QFont::DemiBold},
        {14, QFont::DemiBold}, {14, QFont::Bold},     {16, QFont::Bold},
    };
}

void prepareTextFaces(const QList<TextFace> &faces, const QFont &base)
{
    for (const TextFace &face : faces) {
        QFont font = base;
        font.setPixelSize(face.pixelSize);
        font.setWeight(QFont::Weight(face.weight));
        // Measuring loads the face's engine (the font matching included).
        (void)QFontMetricsF(font).height();
    }
}
