/*
 * Checks the main window against its twip layout: each control's position, size, caption and
 * visibility, its font, its palette colours, the window's client size and title, the starting
 * enabled and checked states, the delay list order, and that hidden controls stay hidden after a
 * load. Three parameterised suites take their rows from tables of Placement, Typeface and
 * Colouring values. Each row names a control that the fixture's control<>() looks up on the form,
 * and a name generator turns that name into the test name. Twip figures become pixels through the
 * form's own logical DPI on each axis, so the expectations follow the screen the tests run on.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

#include "FrmKorvexFixture.h"

namespace {

using korvex::test::FrmKorvexFixture;

// The layout is drawn in twips, 1440 to the inch; on screen that is the
// logical resolution's pixels, each axis on its own, to the nearest pixel.
int toPixels(int twips, int logicalDpi)
{
    // Rounds rather than truncates. At 96 dpi, 375 twips gives exactly 25 and 255 twips gives 17.
    // At 120 dpi, 255 twips gives 21.25, which rounds to 21.
    return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpi / 1440.0));
}

// Builds a control's expected geometry from its twip rectangle. Left and width use the form's
// horizontal DPI, top and height its vertical DPI. At 96 dpi both ways, Label3's 3360, 0, 3855,
// 375 becomes x 224, y 0, width 257, height 25.
QRect pixels(const QWidget& form, int left, int top, int width, int height)
{
    const int x = form.logicalDpiX();
    const int y = form.logicalDpiY();
    return {toPixels(left, x), toPixels(top, y), toPixels(width, x), toPixels(height, y)};
}

// Reads whatever text the control shows as its caption: a label's or button's text, a line edit's
// contents, or a combo box's current text. Any other widget, such as the list, gives an empty
// string, which the tables expect as "".
QString captionOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    return QString();
}

// One row of the layout table: the control's object name, its expected caption, its twip
// rectangle, and whether it starts hidden.
struct Placement {
    const char* name;
    const char* caption;
    int left, top, width, height;
    bool hidden;
};

// Lets gtest print a row by control name alone instead of dumping the struct's bytes.
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << p.name;
}

// The fixture supplies the form and control<>(), and the parameter interface feeds one Placement
// per test.
class Layout : public FrmKorvexFixture, public ::testing::WithParamInterface<Placement> {};

TEST_P(Layout, ControlHasItsPlaceSizeAndCaption)
{
    const Placement& p = GetParam();
    QWidget* widget = control<QWidget>(p.name);
    // Stops this case if no child of that name and type exists, since every check below
    // dereferences the widget.
    ASSERT_NE(widget, nullptr);
    const QRect drawn = pixels(form, p.left, p.top, p.width, p.height);
    // Labels get an exact top-left and height but only lower bounds on width: the drawn width, and
    // the caption's pixel width in the label's own font.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label may grow to the right so that its whole caption shows.
        EXPECT_EQ(widget->pos(), drawn.topLeft());
        EXPECT_EQ(widget->height(), drawn.height());
        EXPECT_GE(widget->width(), drawn.width());
        EXPECT_GE(widget->width(), label->fontMetrics().horizontalAdvance(label->text()));
    } else {
        // Every other control must match the drawn rectangle exactly, position and size together.
        EXPECT_EQ(widget->geometry(), drawn);
    }
    EXPECT_EQ(captionOf(widget).toStdString(), p.caption);
    // isVisible is true only when every ancestor is shown too, so the rows expecting true also
    // require the fixture to have shown the form.
    EXPECT_EQ(widget->isVisible(), !p.hidden);
}

// Rows run down the form from top to bottom, and the last seven start hidden.
INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    ::testing::Values(
        Placement{"Label3", "KORVEX", 3360, 0, 3855, 375, false},
        Placement{"Label4", "Database Name", 120, 240, 1575, 255, false},
        Placement{"txtDatabase", "", 120, 480, 10695, 315, false},
        Placement{"lstResults", "", 120, 960, 7695, 7020, false},
        Placement{"chkResetServer", "Reset Server ", 8160, 960, 1575, 255, false},
        Placement{"chkStartRetrieve", "Start Retrieve", 10200, 960, 1695, 255, false},
        Placement{"Label7", "Name Source", 8160, 1440, 1935, 255, false},
        Placement{"txtnameSource", "", 8160, 1680, 3255, 375, false},
        Placement{"Label5", "Results", 8160, 2280, 735, 255, false},
        Placement{"Label(0)", "Numbers", 9120, 2280, 975, 255, false},
        Placement{"Label6", "Delay (Secs)", 10560, 2280, 1455, 255, false},
        Placement{"txtResults", "", 8160, 2520, 855, 315, false},
        Placement{"txtPlayerNumbers", "", 9120, 2520, 855, 315, false},
        Placement{"cboDelay", "cboDelay", 10560, 2520, 975, 375, false},
        Placement{"cmdAutoRun", "Do a Normal  Run", 8160, 3000, 1410, 855, false},
        Placement{"cmdClearResults", "Clear Results Box", 9720, 3000, 1410, 855, false},
        Placement{"chkRandomNBO", "Random Player Numbers", 8280, 4200, 2775, 240, false},
        Placement{"Label1", "Section", 8160, 5040, 855, 255, true},
        Placement{"Label2", "Round", 9960, 5040, 735, 255, true},
        Placement{"cboSection", "", 8160, 5280, 1695, 375, true},
        Placement{"cboRound", "", 9960, 5280, 735, 375, true},
        Placement{"cmdSendResults", "Send Results ", 8160, 5760, 1410, 855, true},
        Placement{"cmdSendNumbers", "Send Player Numbers", 9720, 5760, 1410, 855, true},
        Placement{"cmdReadDatabase", "Read Database", 10320, 7440, 1410, 495, true}),
    [](const auto& test) {
        // gtest test names allow only letters, digits and underscores, so Label(0) is reported as
        // Label0. The other names pass unchanged.
        QString name = QString::fromLatin1(test.param.name);
        return name.remove(QLatin1Char('(')).remove(QLatin1Char(')')).toStdString();
    });

// One row of the font table: control name, family, point size and whether it is bold.
struct Typeface {
    const char* name;
    const char* family;
    double points;
    bool bold;
};

void PrintTo(const Typeface& t, std::ostream* os)
{
    *os << t.name;
}

class Fonts : public FrmKorvexFixture, public ::testing::WithParamInterface<Typeface> {};

TEST_P(Fonts, ControlUsesItsFont)
{
    const Typeface& t = GetParam();
    QWidget* widget = control<QWidget>(t.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->font().family().toStdString(), t.family);
    // The sizes are quarter points such as 14.25 and 9.75, which a double holds exactly.
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), t.points);
    EXPECT_EQ(widget->font().bold(), t.bold);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Fonts,
    ::testing::Values(Typeface{"Label3", "Arial", 14.25, true}, Typeface{"Label4", "Arial", 11.25, true},
                      Typeface{"txtDatabase", "Arial", 9.75, false},
                      Typeface{"lstResults", "Courier New", 9, true},
                      Typeface{"Label7", "Arial", 11.25, false}, Typeface{"Label(0)", "Arial", 11.25, false},
                      Typeface{"txtResults", "Arial", 12, true}, Typeface{"txtPlayerNumbers", "Arial", 12, true},
                      Typeface{"cboDelay", "Arial", 11.25, false}, Typeface{"cboSection", "Arial", 11.25, false},
                      Typeface{"cboRound", "Arial", 11.25, false}, Typeface{"Label1", "Arial", 11.25, false},
                      Typeface{"cmdAutoRun", "Arial", 9.75, false},
                      Typeface{"chkRandomNBO", "Arial", 9.75, false}),
    [](const auto& test) {
        QString name = QString::fromLatin1(test.param.name);
        return name.remove(QLatin1Char('(')).remove(QLatin1Char(')')).toStdString();
    });

// One row of the colour table: the control, the palette role to read (Base for an entry field's
// background, WindowText for a label's text) and the expected colour.
struct Colouring {
    const char* name;
    QPalette::ColorRole role;
    QRgb colour;
};

void PrintTo(const Colouring& c, std::ostream* os)
{
    *os << c.name;
}

class Colours : public FrmKorvexFixture, public ::testing::WithParamInterface<Colouring> {};

TEST_P(Colours, ControlHasItsColour)
{
    const Colouring& c = GetParam();
    QWidget* widget = control<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->palette().color(c.role).rgb(), c.colour);
}

// QColor::rgb() always reports full opacity, so each constant carries 0xff in its top byte to
// compare equal.
constexpr QRgb kYellow = 0xffffff00;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;

INSTANTIATE_TEST_SUITE_P(Controls, Colours,
                         ::testing::Values(Colouring{"txtResults", QPalette::Base, kYellow},
                                           Colouring{"txtPlayerNumbers", QPalette::Base, kYellow},
                                           Colouring{"cboDelay", QPalette::Base, kYellow},
                                           Colouring{"cboSection", QPalette::Base, kYellow},
                                           Colouring{"cboRound", QPalette::Base, kYellow},
                                           Colouring{"txtDatabase", QPalette::Base, kWhite},
                                           Colouring{"lstResults", QPalette::Base, kWhite},
                                           Colouring{"Label3", QPalette::WindowText, kBlack},
                                           Colouring{"Label4", QPalette::WindowText, kBlack}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FrmKorvexFixture, WindowHasItsClientSize)
{
    // The client area is 11955 by 8460 twips, which is 797 by 564 pixels at 96 dpi.
    EXPECT_EQ(form.size(), QSize(toPixels(11955, form.logicalDpiX()), toPixels(8460, form.logicalDpiY())));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Korvex"));
}

// Courier New may be missing; whatever stands in must still line the log's
// padded columns up.
TEST_F(FrmKorvexFixture, LogFontHasFixedPitch)
{
    // QFontInfo reports the font actually matched, not the one asked for. Its family is printed on
    // failure to show what stood in.
    EXPECT_TRUE(QFontInfo(control<QListWidget>("lstResults")->font()).fixedPitch())
        << QFontInfo(control<QListWidget>("lstResults")->font()).family().toStdString();
}

TEST_F(FrmKorvexFixture, ControlsStartInTheirInitialState)
{
    // Before any load, both server check boxes and both send buttons are disabled, and random
    // player numbers are off.
    EXPECT_FALSE(control<QAbstractButton>("chkResetServer")->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>("chkStartRetrieve")->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>("chkRandomNBO")->isChecked());
    EXPECT_FALSE(control<QAbstractButton>("cmdSendResults")->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>("cmdSendNumbers")->isEnabled());
    // Only the delay box takes typed text. RunTest sets its delay through setEditText.
    EXPECT_TRUE(control<QComboBox>("cboDelay")->isEditable());
    EXPECT_FALSE(control<QComboBox>("cboSection")->isEditable());
    EXPECT_FALSE(control<QComboBox>("cboRound")->isEditable());

    // The timer is found by object name among the form's children. It is idle at interval 0 here,
    // whereas a normal run leaves it active at 500 ms.
    auto* timer = form.findChild<QTimer*>(QStringLiteral("BMTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 0);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FrmKorvexFixture, DelayListIsInItsOrder)
{
    auto* delay = control<QComboBox>("cboDelay");
    QStringList items;
    for (int i = 0; i < delay->count(); ++i)
        items.append(delay->itemText(i));
    // The list is compared as exact strings, so the trailing space in "2 " is part of what is
    // checked.
    EXPECT_EQ(items, QStringList({"0", "0.1", "0.25", "0.5", "1", "2 ", "3", "4", "5"}));
}

TEST_F(FrmKorvexFixture, HiddenControlsStayHiddenThroughALoad)
{
    // An empty .bws file in a temporary directory is all the load is given. The directory and the
    // file go when dir is destroyed.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/event.bws");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The command line names the file in /f:"..." with the path quoted, read under POSIX path
    // rules.
    form.Form_load(QStringLiteral("/f:\"%1\" /s /r").arg(path), korvex::PathRule::Posix);
    for (const char* name : {"Label1", "Label2", "cboSection", "cboRound", "cmdSendResults", "cmdSendNumbers",
                             "cmdReadDatabase"})
        EXPECT_FALSE(control<QWidget>(name)->isVisible()) << name;
    // cmdSendResults starts disabled, so this shows the load changed its state while leaving it
    // hidden.
    EXPECT_TRUE(control<QWidget>("cmdSendResults")->isEnabled());
}

}  // namespace
