// Widths of single-line texts without shaping each text whole: the sum of
// the advances of its characters, with the adjustment of each adjacent pair
// (kerning, a two-letter ligature) measured once per font. That is the
// shaped width for texts whose characters shape only with their
// neighbours: Latin, kana, CJK and their punctuation. Other texts (marks
// that combine, scripts that join, three-letter ligatures) get no estimate
// and are measured whole by the caller.
//
// A character common to scripts (a space, a digit, punctuation) is drawn
// in the font of the script around it, so its advance is known per script.
// Leading a text of a script with a font of its own, it may kern with what
// follows it there: such a text gets no estimate either.
#pragma once

#include <QChar>
#include <QFontMetricsF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

class QWidget;

class CTextAdvances
{
public:
    explicit CTextAdvances(const QFontMetrics& metrics);

    // The advances of the widget's font as the widget draws it, shared with
    // every widget that draws the same font: windows come and go, the font
    // stays. They go with the application.
    static std::shared_ptr<CTextAdvances> Of(const QWidget& widget);

    // The text's width in pixels, rounded as QFontMetrics rounds it; -1 for
    // a text that may shape beyond pairs.
    int Estimate(const QString& text);

private:
    // In 64ths of a pixel, the unit the font's layout adds advances in,
    // within a run of the script.
    // A character's advance at the start of a run: one that is not common,
    // or any in a script whose common characters take the font's own.
    std::int64_t Advance(QChar::Script script, char16_t character);
    // What the character adds after the previous one in a run of the
    // script: its advance with their kerning or ligature.
    std::int64_t Following(QChar::Script script, char16_t previous, char16_t character);
    std::int64_t Measure(const QString& text) const;
    // The character's advance in a run of the script with the adjustment
    // of its pair with the previous character of the run (0: none): what
    // a text adds per character, looked up first among the recent ones.
    std::int64_t StepOf(QChar::Script script, char16_t previous, char16_t character);
    // A character of the script to measure common characters after, so
    // that they take its font; empty for scripts whose common characters
    // take the font's own.
    QString AnchorOf(QChar::Script script) const;

    QFontMetricsF m_metrics;
    std::unordered_map<QChar::Script, char16_t> m_anchors;
    std::unordered_map<std::uint64_t, std::int64_t> m_advances;
    // The width of a run's previous character (after the script's anchor
    // when it is common), and what each character adds after it.
    std::unordered_map<std::uint64_t, std::int64_t> m_leads;
    std::unordered_map<std::uint64_t, std::int64_t> m_following;
    struct Step
    {
        std::uint64_t key = ~std::uint64_t(0);
        std::int64_t width = 0;
    };
    static constexpr int kStepBits = 10;
    std::array<Step, std::size_t(1) << kStepBits> m_steps;
};
