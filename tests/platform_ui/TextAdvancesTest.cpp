// Widths summed from the characters' advances must be the widths the font
// lays the whole texts out in, or not be given at all.
#include "platform/ui/TextAdvances.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(TextAdvancesTest, EstimatesAreTheLaidOutWidthsOrNone)
{
    for (const qreal points : {9.0, 14.5}) {
        QFont font;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        CTextAdvances advances(metrics);
        // Kerning pairs, two-letter ligatures, digits and spaces among
        // Japanese (drawn in its font, also leading), full- and half-width
        // forms, Hangul, accents and typographic punctuation.
        const char16_t* const estimated[] = {u"", u"a", u"  ", u"AVAWAY To Ty", u"Wo.T,V. fi fl",
            u"フォルダ 39-48", u"12 フォルダ", u"(ダ) a", u"日本 abc 日本 ー、。",
            u"ページの題名 123 - サイト名", u"Ｆｕｌｌ　ｗｉｄｔｈ １２", u"ﾊﾝｶｸ ｶﾅ",
            u"한국어 텍스트", u"Ünïcödé àçcènts", u"— “quotes” … 100%"};
        // Twice: the second time from the advances already known.
        for (int pass = 0; pass < 2; ++pass) {
            for (const char16_t* each : estimated) {
                const QString text = QString::fromUtf16(each);
                EXPECT_EQ(advances.Estimate(text), metrics.horizontalAdvance(text))
                    << text.toStdString() << " at " << points << "pt";
            }
        }
        // Marks that combine, scripts that join, three-letter ligatures,
        // characters outside the basic plane, invisible controls.
        const char16_t* const measuredWhole[]
            = {u"e\u0301", u"か\u3099", u"\u0645\u0631\u062D\u0628\u0627", u"office", u"\U0001F600",
                u"a\u200Db", u"\u0E2A\u0E27\u0E31\u0E2A"};
        for (const char16_t* each : measuredWhole) {
            const QString text = QString::fromUtf16(each);
            EXPECT_EQ(advances.Estimate(text), -1) << text.toStdString();
        }
    }
}

} // namespace
