/*
 * Drives a started program through its preset list and About window, with a fake clock, sound
 * player and message recorder, and checks four things. A chosen preset must fill the panel exactly
 * as typing the figure and pressing Convert would. Figures must follow the default locale's
 * decimal separator. Both windows must load, show, unload and reload as expected. Each test gets
 * its own temporary directory and program from the fixture, whose URL opener records requests
 * instead of acting on them. Presets are picked through choose, which sets each list's text and
 * calls its click handler, category before item.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/OstrelaApp.h"
#include "app/MainPanel.h"
#include "reference/UsefulTemperaturesWindow.h"
#include "reference/AboutWindow.h"
#include "reference/PickList.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"

// Q_INIT_RESOURCE is called from a function outside any namespace, as the macro requires, and the
// suite runs it once before any program is built.
static void registerReferenceResources() { Q_INIT_RESOURCE(resources); }

namespace {

// The program with its reference and About windows; no sensor is read here.
class ReferenceWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerReferenceResources(); }

  // The three folders are made before start so the program finds them. The modem factory returns
  // null for every port number, and each URL passed to openUrl is recorded and reported as opened
  // successfully.
  std::unique_ptr<OstrelaApp> makeApp() {
    AppPaths paths{dir.filePath("program"), dir.filePath("start"), dir.filePath("sounds")};
    for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
    Services services{messages, clock, paths, [](int) { return std::unique_ptr<ModemLines>(); },
                      player,   player};
    services.openUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    auto app = std::make_unique<OstrelaApp>(services);
    app->start();
    return app;
  }

  // Chooses a category and then an item, as clicks on their lines do.
  static void choose(UsefulTemperaturesWindow& form, const QString& category, const QString& item) {
    form.List1->setText(category);
    form.List1_Click();
    form.List2->setText(item);
    form.List2_Click();
  }

  QTemporaryDir dir;
  RecordingMessages messages;
  FakeClock clock;
  FakePlayer player;
  QList<QUrl> opened;
  // Members initialise in declaration order, so makeApp runs only after dir, messages, clock,
  // player and opened exist, and panel binds to the program built just before it.
  std::unique_ptr<OstrelaApp> app = makeApp();
  MainPanel& panel = app->mainPanel();
};

// The preset ends where typing its figure and pressing Convert would.
TEST_F(ReferenceWindows, APresetConvertsAndDrawsAsConvertDoes) {
  // Option1 converts Fahrenheit to Celsius: (425 − 32) × 5/9 = 218.33. Option2 goes the other way:
  // 218 × 9/5 + 32 = 424.40. The same preset must supply whichever figure suits the chosen
  // direction.
  const struct {
    QRadioButton* option;
    const char* from;
    const char* to;
    const char* leftUnit;
  } cases[] = {
      {panel.Option1, "425", "218.33", "\u00B0F"},
      {panel.Option2, "218", "424.40", "\u00B0C"},
  };
  for (const auto& c : cases) {
    QTest::mouseClick(c.option, Qt::LeftButton);
    panel.Text1->setText(c.from);
    panel.Command1_Click();
    const auto typed = panel.PicTherm->scale();
    ASSERT_TRUE(typed);
    // Converting 0 first makes sure the scale read after the preset is one the preset drew, not
    // the one left over from typing.
    panel.Text1->setText("0");
    panel.Command1_Click();

    app->showPresets();
    choose(*app->usefulTemperatures(), "Stove/oven levels", "Hot (mark 7)");
    EXPECT_EQ(panel.Text1->text(), c.from);
    EXPECT_EQ(panel.Text2->text(), c.to);
    EXPECT_EQ(panel.leftpicindicator->text(), QString::fromUtf8(c.leftUnit));
    EXPECT_FLOAT_EQ(app->state.CurrentTemp, QString(c.from).toFloat());
    const auto preset = panel.PicTherm->scale();
    ASSERT_TRUE(preset);
    EXPECT_FLOAT_EQ(preset->mercuryTop, typed->mercuryTop);
    EXPECT_EQ(preset->left, typed->left);
    EXPECT_EQ(preset->right, typed->right);
  }
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Choosing the microwave entry replaces the item list with a sub-list, and Poultry is picked from
// it: (195 − 32) × 5/9 = 90.56.
TEST_F(ReferenceWindows, AFoodTakesTheFigureOfTheOpenedSubList) {
  app->showPresets();
  UsefulTemperaturesWindow& form = *app->usefulTemperatures();
  choose(form, "Food cooking (safe)", "Foods cooked in microwave");
  form.List2->setText("Poultry");
  form.List2_Click();
  EXPECT_EQ(panel.Text1->text(), "195");
  EXPECT_EQ(panel.Text2->text(), "90.56");
}

// A figure such as 62.6 must not be read as 626 where the decimal point is a comma.
TEST_F(ReferenceWindows, FiguresArriveInTheLocalesDecimalSeparator) {
  // The default locale is restored straight after the choice so later tests keep it. Mercury's
  // −37.9 must appear as −37,9, and (−37.9 − 32) × 5/9 = −38.83 as −38,83.
  const QLocale pinned;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  app->showPresets();
  choose(*app->usefulTemperatures(), "Metal melting points", "Mercury");
  QLocale::setDefault(pinned);
  EXPECT_EQ(panel.Text1->text(), "-37,9");
  EXPECT_EQ(panel.Text2->text(), "-38,83");
  EXPECT_TRUE(messages.shown.isEmpty());
}

// The window exists hidden from start-up with PresetsShown at 0. Command2 shows it and sets the
// count to 1. Closing deletes it and resets the count. The next click builds a new window with 12
// categories and an empty item list.
TEST_F(ReferenceWindows, ListShowsTheWindowAndClosingUnloadsIt) {
  ASSERT_TRUE(app->usefulTemperatures());  // loaded hidden at start-up
  EXPECT_FALSE(app->usefulTemperatures()->isVisible());
  EXPECT_FALSE(app->usefulTemperatures()->windowIcon().isNull());
  EXPECT_EQ(app->state.PresetsShown, 0);

  QTest::mouseClick(panel.Command2, Qt::LeftButton);
  ASSERT_TRUE(app->usefulTemperatures());
  EXPECT_TRUE(app->usefulTemperatures()->isVisible());
  EXPECT_EQ(app->state.PresetsShown, 1);
  choose(*app->usefulTemperatures(), "Earth", "Lowest Recorded");

  app->usefulTemperatures()->close();
  EXPECT_EQ(app->state.PresetsShown, 0);
  EXPECT_EQ(app->usefulTemperatures(), nullptr);
  panel.Option2->click();  // deselecting with the window unloaded is harmless

  QTest::mouseClick(panel.Command2, Qt::LeftButton);
  ASSERT_TRUE(app->usefulTemperatures());
  EXPECT_TRUE(app->usefulTemperatures()->isVisible());
  EXPECT_EQ(app->state.PresetsShown, 1);
  EXPECT_EQ(app->usefulTemperatures()->List1->count(), 12);
  EXPECT_EQ(app->usefulTemperatures()->List2->count(), 0);  // loaded afresh
}

// Runs once with the window hidden and once shown. Each of the four actions must reset the item
// list's text to a single space, while the letter A must leave the choice as it was.
TEST_F(ReferenceWindows, DirectionClicksAndTypedKeysDeselectThePresetShownOrNot) {
  for (bool shown : {false, true}) {
    if (shown) app->showPresets();
    UsefulTemperaturesWindow& form = *app->usefulTemperatures();
    const auto deselectors = {
        std::function<void()>([&] { QTest::mouseClick(panel.Option2, Qt::LeftButton); }),
        std::function<void()>([&] { QTest::mouseClick(panel.Option1, Qt::LeftButton); }),
        std::function<void()>([&] { QTest::keyClick(panel.Text1, Qt::Key_5); }),
        std::function<void()>([&] { QTest::keyClick(panel.Text1, Qt::Key_Backspace); }),
    };
    for (const auto& deselect : deselectors) {
      form.List2->clear();
      form.List2->addItems({"Lowest Recorded", "Highest Recorded"});
      form.List2->setText("Highest Recorded");
      ASSERT_EQ(form.List2->text(), "Highest Recorded");
      deselect();
      EXPECT_EQ(form.List2->text(), " ") << shown;
    }
    // A refused key leaves the choice alone.
    form.List2->setText("Highest Recorded");
    QTest::keyClick(panel.Text1, Qt::Key_A);
    EXPECT_EQ(form.List2->text(), "Highest Recorded");
  }
}

// The About window is created on first show with the overview text, compared after turning \r\n
// into \n. Command2 switches to the tips, and a second show keeps the same window on the same
// page. Closing deletes the window, and a new one starts on the overview again.
TEST_F(ReferenceWindows, AboutOpensOnTheOverviewEveryTime) {
  EXPECT_EQ(app->aboutWindow(), nullptr);  // loaded on first use
  app->showAbout();
  ASSERT_TRUE(app->aboutWindow());
  AboutWindow* first = app->aboutWindow();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->Text1->toPlainText(), QString(first->OverviewText).replace("\r\n", "\n"));
  first->Command2_Click();

  app->showAbout();  // already open: the same window, still on the tips
  EXPECT_EQ(app->aboutWindow(), first);
  EXPECT_TRUE(first->Text1->toPlainText().startsWith("Handy Tips"));

  first->close();
  EXPECT_EQ(app->aboutWindow(), nullptr);
  app->showAbout();
  ASSERT_TRUE(app->aboutWindow());
  EXPECT_TRUE(app->aboutWindow()->Text1->toPlainText().startsWith("Overview"));

  // Clicking Label2 must hand exactly one mailto URL to the recorded opener and leave the window
  // open.
  QTest::mouseClick(app->aboutWindow()->Label2, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_TRUE(app->aboutWindow()->isVisible());
}

// unloadProgram must delete both windows and clear PresetsShown, even when both are showing.
TEST_F(ReferenceWindows, ProgramEndUnloadsBothWindows) {
  app->showPresets();
  app->showAbout();
  app->unloadProgram();
  EXPECT_EQ(app->usefulTemperatures(), nullptr);
  EXPECT_EQ(app->aboutWindow(), nullptr);
  EXPECT_EQ(app->state.PresetsShown, 0);
}

}  // namespace
