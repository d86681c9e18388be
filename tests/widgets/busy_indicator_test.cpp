#include "widgets/busy_indicator.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

TEST(BusyArc, GrowsThenShrinksWhileTurning)
{
    // At rest: three quarters from 12 o'clock.
    EXPECT_DOUBLE_EQ(BusyArc::at(0).start, 0);
    EXPECT_DOUBLE_EQ(BusyArc::at(0).sweep, BusyArc::kMaxSweep);
    double shortest = 360, longest = 0;
    double lastSweep = BusyArc::at(1).sweep;
    int growing = 0, shrinking = 0;
    for (qint64 ms = 1; ms < 4 * BusyArc::kCycleMs; ms += 16) {
        const BusyArc::Arc arc = BusyArc::at(ms);
        EXPECT_GE(arc.start, 0) << ms;
        EXPECT_LT(arc.start, 360) << ms;
        shortest = std::min(shortest, arc.sweep);
        longest = std::max(longest, arc.sweep);
        // The arc never jumps between frames.
        EXPECT_LT(std::abs(arc.sweep - lastSweep), 20) << ms;
        (arc.sweep > lastSweep ? growing : shrinking) += 1;
        lastSweep = arc.sweep;
    }
    EXPECT_NEAR(shortest, BusyArc::kMinSweep, 1);
    EXPECT_NEAR(longest, BusyArc::kMaxSweep, 1);
    EXPECT_GT(growing, 50);
    EXPECT_GT(shrinking, 50);
    struct Case {
        double side, stroke;
    };
    for (const Case &c : {Case{48, 4}, Case{24, 2}, Case{14, 2}, Case{96, 8}})
        EXPECT_DOUBLE_EQ(BusyArc::defaultStroke(c.side), c.stroke) << c.side;
}

// The style draws some controls through effects the software back end
// leaves out (its busy indicator, its switch's thumb, the fill of a raised
// button, the field and list of a combo box, the card of a popup with a
// shadow): views use the kit's controls, or give the control a background of
// their own, so that every renderer shows them.
namespace {

struct StyleRule {
    QString control;
    QStringList allowedBy; // the control's own block may say one of these
};

// The text of the block that opens at `open` (a '{'), braces balanced.
QString blockAt(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{'))
            ++depth;
        else if (text[i] == QLatin1Char('}') && --depth == 0)
            return text.mid(open, i - open + 1);
    }
    return text.mid(open);
}

QString withoutComments(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // A "//" inside a string (an address) is no comment.
        const qsizetype at = line.indexOf(QLatin1String("//"));
        if (at >= 0 && (at == 0 || line[at - 1] != QLatin1Char(':')))
            line.truncate(at);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(BusyArc, NoViewUsesAStyleControlTheSoftwareRendererLeavesOut)
{
    const QStringList raised{QStringLiteral("flat: true"), QStringLiteral("background:")};
    const QStringList card{QStringLiteral("background:"), QStringLiteral("Material.elevation: 0")};
    const QList<StyleRule> rules{
        {QStringLiteral("BusyIndicator"), {}},
        {QStringLiteral("Switch"), {}},
        {QStringLiteral("Button"), raised},
        {QStringLiteral("RoundButton"), raised},
        {QStringLiteral("DelayButton"), raised},
        {QStringLiteral("ComboBox"), {QStringLiteral("popup.background:")}},
        {QStringLiteral("Dialog"), card},
        {QStringLiteral("Popup"), card},
        {QStringLiteral("Menu"), card},
        {QStringLiteral("Drawer"), card},
        {QStringLiteral("ToolBar"), card},
        {QStringLiteral("Pane"), card},
        {QStringLiteral("Frame"), card},
    };
    int files = 0;
    QStringList offenders;
    QDirIterator it(QStringLiteral(DRAVIK_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        const QString text = withoutComments(QString::fromUtf8(file.readAll()));
        for (const StyleRule &rule : rules) {
            const QRegularExpression use(QStringLiteral(R"((^|[^\w.])%1\s*\{)").arg(rule.control),
                                         QRegularExpression::MultilineOption);
            for (auto m = use.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                const QString block = blockAt(text, found.capturedEnd() - 1);
                // "background:", not "Material.background:".
                const bool allowed = std::any_of(rule.allowedBy.begin(), rule.allowedBy.end(), [&](const QString &word) {
                    return QRegularExpression(QStringLiteral(R"((^|[^\w.]))") + QRegularExpression::escape(word))
                        .match(block)
                        .hasMatch();
                });
                if (!allowed)
                    offenders << QStringLiteral("%1:%2: %3")
                                     .arg(file.fileName())
                                     .arg(text.left(found.capturedStart(2)).count(QLatin1Char('\n')) + 1)
                                     .arg(rule.control);
            }
        }
    }
    EXPECT_GT(files, 300);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}
