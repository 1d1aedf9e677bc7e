// Widths summed from the characters' advances must be the widths the font
// lays the whole texts out in, or not be given at all.
#include "platform/ui/TextAdvances.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(TextAdvancesTest, EstimatesAreTheLaidOutWidthsOrNone)
{
    for (const qreal points : {9.0, 14.5}) {
        QFont font;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        CTextAdvances advances(metrics);
        // Kerning pairs, two-letter ligatures, digits and spaces among
        // Japanese (drawn in its font), full- and half-width
        // forms, Hangul, accents and typographic punctuation.
        const char16_t* const estimated[] = {u"", u"a", u"  ", u"AVAWAY To Ty", u"Wo.T,V. fi fl",
            u"フォルダ 39-48", u"日本 abc 日本 ー、。", u"ページの題名 123 - サイト名",
            u"Ｆｕｌｌ　ｗｉｄｔｈ １２", u"ﾊﾝｶｸ ｶﾅ", u"한국어 텍스트", u"Ünïcödé àçcènts",
            u"— “quotes” … 100%"};
        // Twice: the second time from the advances already known.
        for (int pass = 0; pass < 2; ++pass) {
            for (const char16_t* each : estimated) {
                const QString text = QString::fromUtf16(each);
                EXPECT_EQ(advances.Estimate(text), metrics.horizontalAdvance(text))
                    << text.toStdString() << " at " << points << "pt";
            }
        }
        // Marks that combine, scripts that join, three-letter ligatures,
        // characters outside the basic plane, invisible controls, common
        // characters leading Japanese.
        const char16_t* const measuredWhole[] = {u"12 フォルダ", u"(ダ) a", u"e\u0301", u"か\u3099",
            u"\u0645\u0631\u062D\u0628\u0627", u"office", u"\U0001F600", u"a\u200Db",
            u"\u0E2A\u0E27\u0E31\u0E2A"};
        for (const char16_t* each : measuredWhole) {
            const QString text = QString::fromUtf16(each);
            EXPECT_EQ(advances.Estimate(text), -1) << text.toStdString();
        }
    }
}

// A Japanese font kerns some kana with the ideographic comma and full
// stop: whichever character of a script came first, a later text's width
// must not take that kerning where the text has none, nor leave it out
// where it has.
TEST(TextAdvancesTest, KernedPunctuationAmongKanaIsCountedWhereItIs)
{
    const char16_t* const kerned[] = {u"がケ。ケ", u"がぎ、あ", u"が。が3", u"が。ぎa",
        u"ケ、ア。がー", u"エoぎ。け7いエ£3°:イ°"};
    // Leading, the punctuation may get no estimate.
    const char16_t* const leading[] = {u"(、ぎ", u"、0オ", u"。3が", u"12 フォルダ"};
    // Mixed texts, random but the same at every run.
    const QString alphabet = QString::fromUtf16(u"abfilAVTWY.,-'() 0123456789:!/&"
                                                u"あかがぎアカケダーッャ日本語、。「」（）・…"
                                                u"ＡＢａ１２　ｱｲｳﾞﾟｰ한국éüß—‘’“”£°×");
    std::mt19937 random(25);
    for (const qreal points : {9.0, 14.5}) {
        QFont font;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        // The text's own characters are the first of their scripts.
        for (const char16_t* each : kerned) {
            const QString text = QString::fromUtf16(each);
            EXPECT_EQ(CTextAdvances(metrics).Estimate(text), metrics.horizontalAdvance(text))
                << text.toStdString() << " at " << points << "pt";
        }
        for (const char16_t* each : leading) {
            const QString text = QString::fromUtf16(each);
            const int estimate = CTextAdvances(metrics).Estimate(text);
            EXPECT_TRUE(estimate < 0 || estimate == metrics.horizontalAdvance(text))
                << text.toStdString() << " at " << points << "pt";
        }
        CTextAdvances advances(metrics);
        for (int count = 0; count < 2000; ++count) {
            QString text;
            for (int length = 1 + static_cast<int>(random() % 10); length > 0; --length)
                text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
            const int estimate = advances.Estimate(text);
            EXPECT_TRUE(estimate < 0 || estimate == metrics.horizontalAdvance(text))
                << text.toStdString() << " at " << points << "pt";
        }
    }
}

} // namespace
