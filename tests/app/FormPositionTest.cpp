/*
 * Checks the conversion between twips and screen pixels, the text form of stored numbers, and how
 * a form's place is restored from and saved to the FormPosition settings. Parameterised suites
 * cover the pure conversions. The fixture then drives FormSetPosition and FormSavePosition against
 * a QWidget at 96 dpi, with settings kept in a sandbox so that each test starts with no stored
 * place.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/FormPosition.h"
#include "app/Settings.h"
#include "app/Twips.h"

namespace {

// One conversion case: a length in twips, the dots per inch, and the whole pixels expected. With
// 1440 twips to the inch, 15 twips make one pixel at 96 dpi.
struct TwipsCase {
    double twips;
    int dpi;
    int pixels;
};

class TwipsToPixels : public ::testing::TestWithParam<TwipsCase> {};

TEST_P(TwipsToPixels, RoundsToTheNearestPixel)
{
    EXPECT_EQ(korvex::twipsToPixels(GetParam().twips, GetParam().dpi), GetParam().pixels);
}

// These cases pin the rounding. 7 twips at 96 dpi is 7*96/1440 = 0.47, which gives 0, and 8 twips
// is 0.53, which gives 1. 11955 twips at 120 dpi is 996.25, which gives 996. The negative case
// gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, TwipsToPixels,
                         ::testing::Values(TwipsCase{1440, 96, 96}, TwipsCase{15, 96, 1}, TwipsCase{7, 96, 0},
                                           TwipsCase{8, 96, 1}, TwipsCase{11955, 120, 996},
                                           TwipsCase{-15, 96, -1}, TwipsCase{1440, 144, 144}));

// A stored number and the exact text expected for it. Whole values print with no decimal point;
// others keep their fraction.
struct SingleCase {
    float value;
    const char* text;
};

class SingleText : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleText, ShowsWholeNumbersWithoutDecimals)
{
    EXPECT_EQ(korvex::singleText(GetParam().value).toStdString(), GetParam().text);
}

// The 76800 case checks that a large whole value comes out as plain digits rather than in exponent
// form.
INSTANTIATE_TEST_SUITE_P(Cases, SingleText,
                         ::testing::Values(SingleCase{0.0f, "0"}, SingleCase{1440.0f, "1440"},
                                           SingleCase{-15.0f, "-15"}, SingleCase{1234.5f, "1234.5"},
                                           SingleCase{0.1f, "0.1"}, SingleCase{76800.0f, "76800"}));

struct ReadCase {
    const char* text;
    double twips;
};

class PositionFromText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PositionFromText, NonNumbersReadAsZero)
{
    EXPECT_DOUBLE_EQ(korvex::positionFromText(QString::fromUtf8(GetParam().text)), GetParam().twips);
}

// Only plain numbers count, and surrounding spaces are allowed. Units, words, nan, inf and a value
// as large as 1e30 all read as 0.
INSTANTIATE_TEST_SUITE_P(Cases, PositionFromText,
                         ::testing::Values(ReadCase{"1440", 1440}, ReadCase{"-720", -720},
                                           ReadCase{"1234.5", 1234.5}, ReadCase{" 15 ", 15}, ReadCase{"", 0},
                                           ReadCase{"left", 0}, ReadCase{"12px", 0}, ReadCase{"nan", 0},
                                           ReadCase{"inf", 0}, ReadCase{"1e30", 0}));

class FormPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offscreen screen's resolution, which the expected pixels assume.
        ASSERT_EQ(form.logicalDpiX(), 96);
        ASSERT_EQ(form.logicalDpiY(), 96);
    }

    // Declared before settings, so the store is redirected before the Settings object is built.
    // Members are destroyed in reverse order, so the sandbox outlives it.
    korvex::test::SettingsSandbox sandbox;
    korvex::Settings settings{QStringLiteral("/opt/korvex")};
    QWidget form;
};

TEST_F(FormPositionTest, RestoresTheStoredPlace)
{
    // At 96 dpi, 1440 twips is 96 pixels and 720 twips is 48.
    settings.save("FormPosition", "Left", "1440");
    settings.save("FormPosition", "Top", "720");
    korvex::FormSetPosition(form, settings);
    EXPECT_EQ(form.pos(), QPoint(96, 48));
}

TEST_F(FormPositionTest, FirstRunAndNonNumbersOpenAtTheTopLeft)
{
    // With nothing stored, the form goes to 0,0 rather than staying where it was moved. In the
    // second half, a non-number Left reads as 0, while a Top of 1500 twips still gives
    // 1500*96/1440 = 100 pixels.
    form.move(300, 200);
    korvex::FormSetPosition(form, settings);
    EXPECT_EQ(form.pos(), QPoint(0, 0));

    form.move(300, 200);
    settings.save("FormPosition", "Left", "right");
    settings.save("FormPosition", "Top", "1500");
    korvex::FormSetPosition(form, settings);
    EXPECT_EQ(form.pos(), QPoint(0, 100));
}

// Only the window is moved: the stored value waits for the next close.
TEST_F(FormPositionTest, PlaceOffEveryScreenOpensOnTheScreenAndIsKept)
{
    // Stored Lefts of 144000 and -144000 twips are 9600 pixels either side of the origin. The form
    // must still end wholly inside the primary screen's available area.
    form.resize(300, 200);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* left : {"144000", "-144000"}) {
        settings.save("FormPosition", "Left", left);
        settings.save("FormPosition", "Top", "1440");
        korvex::FormSetPosition(form, settings);
        EXPECT_TRUE(screen.contains(QRect(form.pos(), form.size()))) << left;
        // The stored text is left exactly as it was, not rewritten to the corrected place.
        EXPECT_EQ(settings.read("FormPosition", "Left", "?"), QString::fromLatin1(left));
    }
}

TEST_F(FormPositionTest, SavesLeftAndTopInTwips)
{
    // At 96 dpi, 150 pixels is 150*15 = 2250 twips and 75 pixels is 1125.
    form.move(150, 75);
    korvex::FormSavePosition(form, settings);
    EXPECT_EQ(settings.read("FormPosition", "Left", "?"), QStringLiteral("2250"));
    EXPECT_EQ(settings.read("FormPosition", "Top", "?"), QStringLiteral("1125"));
}

}  // namespace
