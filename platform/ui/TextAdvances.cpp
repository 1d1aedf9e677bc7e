#include "platform/ui/TextAdvances.h"

#include <QCoreApplication>
#include <QVarLengthArray>
#include <QWidget>

#include <cmath>
#include <map>

namespace {

// Characters that shape with their neighbour at most: spacing Latin,
// general punctuation without the invisible controls, CJK symbols, kana
// without the combining sound marks, ideographs, Hangul syllables and the
// full- and half-width forms.
bool ShapesInPairs(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x250 && c != 0xAD)
        || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) || (c >= 0x3000 && c < 0x302A)
        || (c >= 0x3030 && c < 0x3099) || (c >= 0x309B && c < 0x3100) || (c >= 0x3400 && c < 0x4DC0)
        || (c >= 0x4E00 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4)
        || (c >= 0xFF01 && c < 0xFFA0);
}

bool IsCommon(QChar::Script script)
{
    return script == QChar::Script_Common || script == QChar::Script_Inherited;
}

// Per font key. The fonts must not outlive the application's font system:
// the advances go when the application does.
struct CSharedAdvances
{
    std::map<QString, std::shared_ptr<CTextAdvances>> fonts;
    bool clearedWithApplication = false;
};

CSharedAdvances& SharedAdvances()
{
    static CSharedAdvances shared;
    return shared;
}

void ClearSharedAdvances()
{
    SharedAdvances().fonts.clear();
    SharedAdvances().clearedWithApplication = false;
}

} // namespace

CTextAdvances::CTextAdvances(const QFontMetrics& metrics)
    : m_metrics(metrics)
{
}

std::shared_ptr<CTextAdvances> CTextAdvances::Of(const QWidget& widget)
{
    CSharedAdvances& shared = SharedAdvances();
    if (!shared.clearedWithApplication) {
        qAddPostRoutine(ClearSharedAdvances);
        shared.clearedWithApplication = true;
    }
    const QString key = widget.font().key() + QLatin1Char('@')
        + QString::number(widget.logicalDpiX()) + QLatin1Char('x')
        + QString::number(widget.logicalDpiY());
    auto found = shared.fonts.find(key);
    if (found == shared.fonts.end()) {
        // A program uses a few fonts; one that went through many starts over.
        if (shared.fonts.size() >= 16)
            shared.fonts.clear();
        found = shared.fonts.emplace(key, std::make_shared<CTextAdvances>(widget.fontMetrics()))
                    .first;
    }
    return found->second;
}

std::int64_t CTextAdvances::Measure(const QString& text) const
{
    return std::llround(m_metrics.horizontalAdvance(text) * 64);
}

QString CTextAdvances::AnchorOf(QChar::Script script) const
{
    if (IsCommon(script) || script == QChar::Script_Latin)
        return QString();
    auto found = m_anchors.find(script);
    return found != m_anchors.end() ? QString(QChar(found->second)) : QString();
}

std::int64_t CTextAdvances::Advance(QChar::Script script, char16_t character)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(script) << 16) | character;
    auto found = m_advances.find(key);
    if (found == m_advances.end())
        found = m_advances.emplace(key, Measure(QString(QChar(character)))).first;
    return found->second;
}

std::int64_t CTextAdvances::Following(QChar::Script script, char16_t previous, char16_t character)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(script) << 32)
        | (static_cast<std::uint64_t>(previous) << 16) | character;
    auto found = m_following.find(key);
    if (found == m_following.end()) {
        // A common character needs one of the script before it to take its
        // font. That one may kern with it (a Japanese font kerns kana with
        // the ideographic full stop), so the width is what the character
        // adds after both: their kerning is in both measures and cancels.
        const QString lead
            = (IsCommon(QChar(previous).script()) ? AnchorOf(script) : QString()) + QChar(previous);
        const std::uint64_t leadKey = (static_cast<std::uint64_t>(script) << 16) | previous;
        auto leadWidth = m_leads.find(leadKey);
        if (leadWidth == m_leads.end())
            leadWidth = m_leads.emplace(leadKey, Measure(lead)).first;
        found
            = m_following.emplace(key, Measure(lead + QChar(character)) - leadWidth->second).first;
    }
    return found->second;
}

std::int64_t CTextAdvances::StepOf(QChar::Script script, char16_t previous, char16_t character)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(script) << 32)
        | (static_cast<std::uint64_t>(previous) << 16) | character;
    Step& step = m_steps[(key * 0x9E3779B97F4A7C15u) >> (64 - kStepBits)];
    if (step.key != key) {
        step.key = key;
        step.width = previous ? Following(script, previous, character) : Advance(script, character);
    }
    return step.width;
}

int CTextAdvances::Estimate(const QString& text)
{
    // The script of each character's run: a common character takes the
    // script before it, or at the start the first one after it.
    QVarLengthArray<QChar::Script, 64> scripts(text.size());
    QChar::Script current = QChar::Script_Common;
    qsizetype leading = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Two f's may begin a three-letter ligature (ffi, ffl).
        if (!ShapesInPairs(c.unicode()) || (c == u'f' && i > 0 && text[i - 1] == u'f'))
            return -1;
        const QChar::Script script = c.script();
        if (!IsCommon(script) && script != current) {
            if (IsCommon(current)) {
                // Leading common characters take the font of the script
                // after them, which may kern them with what follows them,
                // and no character of the script comes first to cancel it.
                if (i > 0 && script != QChar::Script_Latin)
                    return -1;
                for (; leading < i; ++leading)
                    scripts[leading] = script;
            }
            current = script;
            m_anchors.try_emplace(script, c.unicode());
        }
        scripts[i] = current;
    }
    std::int64_t width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Runs of different scripts are shaped apart.
        const bool paired = i > 0 && scripts[i - 1] == scripts[i];
        width += StepOf(scripts[i], paired ? text[i - 1].unicode() : 0, text[i].unicode());
    }
    // Half a pixel rounds up, as the font metrics round.
    return static_cast<int>((width + 32) / 64);
}
