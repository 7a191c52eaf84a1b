// The delay box driven as the operator drives it: keys go to the widget that
// has the focus, clicks to the widget under the pointer.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "FrmKorvexFixture.h"

namespace {

using korvex::test::FrmKorvexFixture;

// The window is made active so keys and clicks reach it, and delay points at cboDelay for each
// test.
class DelayTest : public FrmKorvexFixture {
protected:
    void SetUp() override
    {
        FrmKorvexFixture::SetUp();
        form.activateWindow();
        // QApplication::focusWidget only reports a widget in the active window, so focused()
        // depends on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        delay = control<QComboBox>("cboDelay");
        ASSERT_NE(delay, nullptr);
    }

    // What the load does with the stored delay (or its absence).
    void load()
    {
        form.Form_load(QStringLiteral("/s"));
        prompter.boxes.clear();  // the load's own report: no event was given
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // A click into the box's text, as the operator starts typing.
    void clickIntoTheBox()
    {
        QTest::mouseClick(delay->lineEdit(), Qt::LeftButton);
        ASSERT_EQ(focused(), delay) << "a click gives the box the focus";
    }

    // Returns the row that is current when the popup opens, which is the entry the box shows, and
    // closes the popup again so later steps see a closed box.
    int rowOpenedAt()
    {
        delay->showPopup();
        QAbstractItemView* list = delay->view();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const int row = list->currentIndex().row();
        delay->hidePopup();
        return row;
    }

    // "unset" comes back when no Delay key exists under Korvex, which is how these tests tell that
    // nothing was stored.
    QString storedDelay() const { return settings.read("Korvex", "Delay", "unset"); }

    QComboBox* delay = nullptr;
};

TEST_F(DelayTest, ChoosingFromTheListStoresItsText)
{
    load();
    delay->showPopup();
    QAbstractItemView* list = delay->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Row 5 holds "2 ", the entry with a trailing space; the click lands at its centre in the
    // popup's viewport.
    const QRect twoSeconds = list->visualRect(list->model()->index(5, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, twoSeconds.center());

    EXPECT_EQ(form.delayText(), "2 ");
    EXPECT_EQ(storedDelay(), QStringLiteral("2 "));

    // The keyboard in the open list chooses as well: one down from "2 ".
    delay->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // A choice made with the keyboard is stored just as a click choice is.
    EXPECT_EQ(form.delayText(), "3");
    EXPECT_EQ(storedDelay(), QStringLiteral("3"));
}

// How the typing is finished in each TypedDelay case.
enum class Ending { Enter, Tab, ClickElsewhere };

struct TypedCase {
    const char* name;
    const char* typed;
    Ending ending;
};

// Gtest prints this for a failing parameter instead of the struct's raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedDelay : public DelayTest, public ::testing::WithParamInterface<TypedCase> {};

// Each typed text is also a list entry: the box must not take typing that
// matches an entry for a choice from the list.
TEST_P(TypedDelay, IsUsedButNotStored)
{
    load();
    clickIntoTheBox();
    // Ctrl+A selects the box's current text, so the typing replaces it rather than being added to
    // it.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QString::fromLatin1(GetParam().typed));
    switch (GetParam().ending) {
    case Ending::Enter:
        QTest::keyClick(focused(), Qt::Key_Return);
        break;
    case Ending::Tab:
        QTest::keyClick(focused(), Qt::Key_Tab);
        // The focus is checked to have really moved, or the case would not test leaving the box.
        ASSERT_NE(focused(), delay) << "Tab moves the focus on";
        break;
    case Ending::ClickElsewhere:
        QTest::mouseClick(control<QLineEdit>("txtnameSource"), Qt::LeftButton);
        ASSERT_NE(focused(), delay) << "the click takes the focus away";
        break;
    }

    // delayText reports exactly what was typed, while the setting stays "unset": typing is used
    // without being stored, even when it equals a list entry.
    EXPECT_EQ(form.delayText(), GetParam().typed);
    EXPECT_EQ(storedDelay(), QStringLiteral("unset"));
    EXPECT_TRUE(prompter.boxes.empty());
}

// The last argument names each instance after TypedCase::name, e.g.
// Cases/TypedDelay.IsUsedButNotStored/ThreeThenEnter.
INSTANTIATE_TEST_SUITE_P(Cases, TypedDelay,
                         ::testing::Values(TypedCase{"ThreeThenEnter", "3", Ending::Enter},
                                           TypedCase{"HalfThenEnter", "0.5", Ending::Enter},
                                           TypedCase{"ThreeThenTab", "3", Ending::Tab},
                                           TypedCase{"HalfThenTab", "0.5", Ending::Tab},
                                           TypedCase{"ThreeThenClickElsewhere", "3", Ending::ClickElsewhere},
                                           TypedCase{"HalfThenClickElsewhere", "0.5", Ending::ClickElsewhere}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DelayTest, AnyTextMayBeTyped)
{
    load();
    clickIntoTheBox();
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    // "52x" matches no entry and is not a number, yet the box keeps it as typed.
    QTest::keyClicks(focused(), "52x");
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(form.delayText(), "52x");
    EXPECT_EQ(storedDelay(), QStringLiteral("unset"));
}

struct OpenCase {
    const char* name;
    const char* stored;  // nullptr: nothing stored
    // The popup row expected to be current after the load.
    int row;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListOpens : public DelayTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ListOpens, AtTheEntryShown)
{
    // Saved before load so that Form_load reads it.
    if (GetParam().stored != nullptr)
        settings.save("Korvex", "Delay", QString::fromLatin1(GetParam().stored));
    load();
    EXPECT_EQ(rowOpenedAt(), GetParam().row);
}

// Rows seen in these tests: 0 is "0", 2 "0.25", 5 "2 ", 6 "3" and 8 "5"; with nothing stored the
// list opens at row 4.
INSTANTIATE_TEST_SUITE_P(Cases, ListOpens,
                         ::testing::Values(OpenCase{"Default", nullptr, 4}, OpenCase{"TwoWithItsSpace", "2 ", 5},
                                           OpenCase{"Zero", "0", 0}, OpenCase{"Five", "5", 8}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DelayTest, ListOpensAtATypedEntry)
{
    load();
    clickIntoTheBox();
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), "0.25");
    // The typed "0.25" matches row 2, so typing that is not stored still moves the list to its
    // entry when opened.
    EXPECT_EQ(rowOpenedAt(), 2);
    EXPECT_EQ(form.delayText(), "0.25") << "opening the list keeps the text";
}

}  // namespace
