#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "reference/Form1.h"
#include "reference/Form2.h"
#include "reference/PickList.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"

static void registerReferenceResources() { Q_INIT_RESOURCE(resources); }

namespace {

// The program with its reference and About windows; no sensor is read here.
class ReferenceWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerReferenceResources(); }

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
  static void choose(Form1& form, const QString& category, const QString& item) {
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
  std::unique_ptr<OstrelaApp> app = makeApp();
  frmtemperature& panel = app->mainPanel();
};

// The preset ends where typing its figure and pressing Convert would.
TEST_F(ReferenceWindows, APresetConvertsAndDrawsAsConvertDoes) {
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
    panel.Text1->setText("0");
    panel.Command1_Click();

    app->showPresets();
    choose(*app->form1(), "Stove/oven levels", "Hot (mark 7)");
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

TEST_F(ReferenceWindows, AFoodTakesTheFigureOfTheOpenedSubList) {
  app->showPresets();
  Form1& form = *app->form1();
  choose(form, "Food cooking (safe)", "Foods cooked in microwave");
  form.List2->setText("Poultry");
  form.List2_Click();
  EXPECT_EQ(panel.Text1->text(), "195");
  EXPECT_EQ(panel.Text2->text(), "90.56");
}

// A figure such as 62.6 must not be read as 626 where the decimal point is a comma.
TEST_F(ReferenceWindows, FiguresArriveInTheLocalesDecimalSeparator) {
  const QLocale pinned;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  app->showPresets();
  choose(*app->form1(), "Metal melting points", "Mercury");
  QLocale::setDefault(pinned);
  EXPECT_EQ(panel.Text1->text(), "-37,9");
  EXPECT_EQ(panel.Text2->text(), "-38,83");
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ReferenceWindows, ListShowsTheWindowAndClosingUnloadsIt) {
  ASSERT_TRUE(app->form1());  // loaded hidden at start-up
  EXPECT_FALSE(app->form1()->isVisible());
  EXPECT_FALSE(app->form1()->windowIcon().isNull());
  EXPECT_EQ(app->state.PresetsShown, 0);

  QTest::mouseClick(panel.Command2, Qt::LeftButton);
  ASSERT_TRUE(app->form1());
  EXPECT_TRUE(app->form1()->isVisible());
  EXPECT_EQ(app->state.PresetsShown, 1);
  choose(*app->form1(), "Earth", "Lowest Recorded");

  app->form1()->close();
  EXPECT_EQ(app->state.PresetsShown, 0);
  EXPECT_EQ(app->form1(), nullptr);
  panel.Option2->click();  // deselecting with the window unloaded is harmless

  QTest::mouseClick(panel.Command2, Qt::LeftButton);
  ASSERT_TRUE(app->form1());
  EXPECT_TRUE(app->form1()->isVisible());
  EXPECT_EQ(app->state.PresetsShown, 1);
  EXPECT_EQ(app->form1()->List1->count(), 12);
  EXPECT_EQ(app->form1()->List2->count(), 0);  // loaded afresh
}

TEST_F(ReferenceWindows, DirectionClicksAndTypedKeysDeselectThePresetShownOrNot) {
  for (bool shown : {false, true}) {
    if (shown) app->showPresets();
    Form1& form = *app->form1();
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

TEST_F(ReferenceWindows, AboutOpensOnTheOverviewEveryTime) {
  EXPECT_EQ(app->form2(), nullptr);  // loaded on first use
  app->showAbout();
  ASSERT_TRUE(app->form2());
  Form2* first = app->form2();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->Text1->toPlainText(), QString(first->OverviewText).replace("\r\n", "\n"));
  first->Command2_Click();

  app->showAbout();  // already open: the same window, still on the tips
  EXPECT_EQ(app->form2(), first);
  EXPECT_TRUE(first->Text1->toPlainText().startsWith("Handy Tips"));

  first->close();
  EXPECT_EQ(app->form2(), nullptr);
  app->showAbout();
  ASSERT_TRUE(app->form2());
  EXPECT_TRUE(app->form2()->Text1->toPlainText().startsWith("Overview"));

  QTest::mouseClick(app->form2()->Label2, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_TRUE(app->form2()->isVisible());
}

TEST_F(ReferenceWindows, ProgramEndUnloadsBothWindows) {
  app->showPresets();
  app->showAbout();
  app->unloadProgram();
  EXPECT_EQ(app->form1(), nullptr);
  EXPECT_EQ(app->form2(), nullptr);
  EXPECT_EQ(app->state.PresetsShown, 0);
}

}  // namespace
