/*
 * Drives the Useful Temperatures window with real mouse clicks and key presses and records what it
 * asks of its host. A click on a category in List1 fills List2 with that category's items; the
 * About category instead empties List2 and shows RichTextBox1 in exactly the same place. A click
 * on an item reads state.ConvertDirection, sets the host's main text, presses the matching convert
 * command and stores the value in state.CurrentTemp. The food lines open sub-lists, and
 * state.FoodListKind keeps their kind.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "reference/UsefulTemperaturesWindow.h"
#include "reference/PickList.h"
#include "reference/PresetHost.h"
#include "shared/ProgramState.h"

namespace {

// Keeps every host call as a string in call order, so a test can compare the whole sequence;
// "Text1=" marks the text given to the main panel.
class RecordingHost final : public PresetHost {
 public:
  void setMainFromText(const QString& text) override { calls << "Text1=" + text; }
  void pressFarCmnd() override { calls << "FarCmnd"; }
  void pressCelCmnd() override { calls << "CelCmnd"; }
  QStringList calls;
};

class UsefulTemperaturesWindowTest : public testing::Test {
 protected:
  // Direction 1 is set before loading so the default run converts from Fahrenheit; the window is
  // shown so clicks land and isVisible checks mean something.
  void SetUp() override {
    state.ConvertDirection = 1;
    form.load();
    form.show();
  }

  // A real mouse click on the line with this text.
  void click(PickList* list, const QString& text) {
    // A failed ASSERT here only leaves this helper, so the calling test goes on and fails at its
    // own checks.
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // Scrolling first puts the item's rectangle inside the viewport, so the click at its centre
    // hits that line.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
  }

  QStringList lines(const PickList* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }

  // state and host are declared before form, so they are built first and already exist when form's
  // constructor receives them.
  ProgramState state;
  RecordingHost host;
  UsefulTemperaturesWindow form{state, host};
};

TEST_F(UsefulTemperaturesWindowTest, LoadsTheCategoriesAndTheDescription) {
  // The trailing blank is part of the title.
  EXPECT_EQ(form.windowTitle(), "Ostrela - Useful Temperatures ");
  ASSERT_EQ(form.List1->count(), 12);
  EXPECT_EQ(form.List1->item(0)->text(), QString::fromUtf8("About \u00B0F and \u00B0C"));
  EXPECT_EQ(form.List1->item(11)->text(), "Wood fire ");
  EXPECT_EQ(form.List2->count(), 0);
  EXPECT_FALSE(form.RichTextBox1->isVisible());
  // The description box lies exactly over List2, and its cursor starts at position 1 after
  // loading.
  EXPECT_EQ(form.RichTextBox1->geometry(), form.List2->geometry());
  EXPECT_EQ(form.RichTextBox1->textCursor().position(), 1);
}

// Every character of the two names is pure red, and nothing else is.
TEST_F(UsefulTemperaturesWindowTest, TheInventorsNamesAndOnlyThemAreRed) {
  const QString text = form.RichTextBox1->toPlainText();
  QString red;
  for (QTextBlock block = form.RichTextBox1->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Only fragments whose foreground is exactly (255, 0, 0) are collected; the "|" after each
      // one keeps two adjacent red fragments apart in the result.
      if (fragment.charFormat().foreground().color() == QColor(255, 0, 0)) red += fragment.text() + "|";
    }
  EXPECT_EQ(red, "Daniel Gabriel Fahrenheit|Anders Celsius|");
}

TEST_F(UsefulTemperaturesWindowTest, ACategoryShowsItsItemsAndTheAboutCategoryTheDescription) {
  click(form.List1, "Earth");
  EXPECT_EQ(lines(form.List2), QStringList({"Lowest Recorded", "Highest Recorded"}));
  EXPECT_FALSE(form.RichTextBox1->isVisible());

  // The About category empties List2, shows the box and puts its cursor back at 1.
  click(form.List1, QString::fromUtf8("About \u00B0F and \u00B0C"));
  EXPECT_EQ(form.List2->count(), 0);
  EXPECT_TRUE(form.RichTextBox1->isVisible());
  EXPECT_EQ(form.RichTextBox1->textCursor().position(), 1);

  click(form.List1, "Wood fire ");
  EXPECT_EQ(form.List2->count(), 3);
  EXPECT_FALSE(form.RichTextBox1->isVisible());
}

TEST_F(UsefulTemperaturesWindowTest, AnItemSetsTheMainPanelInTheCurrentDirection) {
  // Each case clicks a category and then an item with CurrentTemp reset to 99. Mercury shows that
  // the stored figure for the direction is used (-37.9 from Fahrenheit, -38.3 from Celsius), and
  // direction 0 leaves both the calls and CurrentTemp untouched.
  const struct {
    int16_t direction;
    const char* category;
    const char* item;
    QStringList calls;
    float currentTemp;
  } cases[] = {
      {1, "Metal melting points", "Cadmium", {"Text1=610", "FarCmnd"}, 610.0f},
      {2, "Metal melting points", "Cadmium", {"Text1=321", "CelCmnd"}, 321.0f},
      {1, "Metal melting points", "Mercury", {"Text1=-37.9", "FarCmnd"}, -37.9f},
      {2, "Metal melting points", "Mercury", {"Text1=-38.3", "CelCmnd"}, -38.3f},
      {2, "Food storage (safe)", "Freezer", {"Text1=-17.78", "CelCmnd"}, -17.78f},
      {0, "Stove/oven levels", "Hot (mark 7)", {}, 99.0f},  // no direction chosen: nothing happens
  };
  for (const auto& c : cases) {
    // Resetting before each case means a 99 left in CurrentTemp proves that nothing was written.
    host.calls.clear();
    state.CurrentTemp = 99.0f;
    state.ConvertDirection = c.direction;
    click(form.List1, c.category);
    click(form.List2, c.item);
    EXPECT_EQ(host.calls, c.calls) << c.item << " " << c.direction;
    EXPECT_FLOAT_EQ(state.CurrentTemp, c.currentTemp) << c.item;
  }
}

TEST_F(UsefulTemperaturesWindowTest, FoodSubListsFollowTheLineThatOpenedThem) {
  click(form.List1, "Food cooking (safe)");
  // The microwave line sets FoodListKind to 2 and replaces List2 with its 13-line sub-list; it
  // calls nothing on the host because the line has no figure.
  click(form.List2, "Foods cooked in microwave");
  EXPECT_EQ(state.FoodListKind, 2);
  const QStringList microwave = lines(form.List2);
  ASSERT_EQ(microwave.size(), 13);
  EXPECT_EQ(microwave.first(), "Foods cooked in microwave");
  EXPECT_TRUE(host.calls.isEmpty());

  click(form.List2, "Poultry");
  EXPECT_EQ(host.calls, QStringList({"Text1=195", "FarCmnd"}));

  // Its first line opens the same sub-list again.
  click(form.List2, "Foods cooked in microwave");
  EXPECT_EQ(lines(form.List2), microwave);

  // Another category replaces the sub-list; the cooking methods come back with theirs.
  click(form.List1, "Earth");
  EXPECT_EQ(form.List2->count(), 2);
  click(form.List1, "Food cooking (safe)");
  click(form.List2, "Foods cooked in stove/oven");
  EXPECT_EQ(state.FoodListKind, 1);
  host.calls.clear();
  // With the direction switched to 2, stove Poultry gives its Celsius figure 77 and presses
  // CelCmnd.
  state.ConvertDirection = 2;
  click(form.List2, "Poultry");
  EXPECT_EQ(host.calls, QStringList({"Text1=77", "CelCmnd"}));
}

TEST_F(UsefulTemperaturesWindowTest, ClickingTheChosenItemAgainAppliesItAgain) {
  click(form.List1, "Earth");
  // A line that is already selected still applies when clicked, so two identical pairs of calls
  // follow.
  click(form.List2, "Highest Recorded");
  click(form.List2, "Highest Recorded");
  EXPECT_EQ(host.calls, QStringList({"Text1=134.6", "FarCmnd", "Text1=134.6", "FarCmnd"}));
}

TEST_F(UsefulTemperaturesWindowTest, ArrowKeysPickLinesAsClicksDo) {
  form.List1->setFocus();
  QTest::keyClick(form.List1, Qt::Key_Down);  // first line
  QTest::keyClick(form.List1, Qt::Key_Down);
  EXPECT_EQ(form.List1->text(), "Atmosphere");
  EXPECT_EQ(form.List2->count(), 8);
  // Down in List2 selects its first item, whose Fahrenheit figure is 62.6.
  QTest::keyClick(form.List2, Qt::Key_Down);
  EXPECT_EQ(host.calls, QStringList({"Text1=62.6", "FarCmnd"}));
}

TEST_F(UsefulTemperaturesWindowTest, DeselectingLeavesNoItemChosenAndConvertsNothing) {
  click(form.List1, "Earth");
  click(form.List2, "Lowest Recorded");
  EXPECT_EQ(form.List2->text(), "Lowest Recorded");
  host.calls.clear();
  // deselectPreset clears the selection and sets List2's text to " ", but keeps its items and
  // calls nothing on the host.
  form.deselectPreset();
  EXPECT_EQ(form.List2->text(), " ");
  EXPECT_TRUE(form.List2->selectedItems().isEmpty());
  EXPECT_EQ(form.List2->count(), 2);
  EXPECT_TRUE(host.calls.isEmpty());
  form.deselectPreset();  // nothing shown: stays so
  EXPECT_EQ(form.List2->text(), " ");
}

TEST_F(UsefulTemperaturesWindowTest, ClosingUnloadsOnce) {
  // Closing sets PresetsShown to 0 and hides the form; the later explicit unload does not emit
  // unloaded a second time.
  state.PresetsShown = 1;
  QSignalSpy unloaded(&form, &UsefulTemperaturesWindow::unloaded);
  form.close();
  EXPECT_EQ(state.PresetsShown, 0);
  EXPECT_FALSE(form.isVisible());
  form.unload();
  EXPECT_EQ(unloaded.size(), 1);
}

}  // namespace
