/*
 * Drives the alert box through the AlarmFixture helpers: arm, reading and tick bring an alert up,
 * then flashTick, unload and togglePlay are called on the box directly and its widgets and the
 * alarm's state are checked. editAlarmState writes into the alarm state to set values, such as a
 * flash count near the top of int, that ordinary ticks would take too long to reach. The tests
 * cover the flash colours and the wrap of their counter, the direction text and its stamp, the
 * caption and top-most flag, closing, unloading, and the stack depth of a long alert.
 */
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "AlarmFixture.h"
#include "support/EditAlarmState.h"

using AlertBoxTest = AlarmFixture;

namespace {
// Counts the events of one type that reach the watched object; returning false lets every event go
// on to its target, so counting changes nothing. The count lives in the caller's int, which must
// outlive the filter's use.
class EventCounter final : public QObject {
 public:
  EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int& count_;
};
}  // namespace

TEST_F(AlertBoxTest, FlashesRedWithBlackAndBlueWithWhiteAndWrapsTheTickCount) {
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  QLineEdit* text = box().Text1;
  EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 0, 0));
  // Each flashTick adds one to flashTicks; an odd count shows blue with white text, an even one
  // red with black.
  box().flashTick();
  EXPECT_EQ(form->alarm().state().flashTicks, 1);
  EXPECT_EQ(text->palette().color(QPalette::Base), QColor(0, 0, 255));
  EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::white));
  box().flashTick();
  EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::black));

  // The count is set near the top of int so the wrap comes within two ticks: 2147483643 becomes
  // 2147483644, and the next tick gives 0 while still painting blue, the colour of an odd tick.
  editAlarmState(form->alarm(), [](AlarmState& s) { s.flashTicks = 2147483643; });
  box().flashTick();
  EXPECT_EQ(form->alarm().state().flashTicks, 2147483644);
  box().flashTick();
  EXPECT_EQ(form->alarm().state().flashTicks, 0);
  EXPECT_EQ(text->palette().color(QPalette::Base), QColor(0, 0, 255))
      << "colour of the odd tick that wrapped";
}

TEST_F(AlertBoxTest, DirectionIsRefreshedOnlyWithBothThresholdsAndRenewsTheStamp) {
  arm(QStringLiteral("10"), QStringLiteral("30"));
  reading(5);
  tick();
  ASSERT_EQ(box().Text1->text(), QStringLiteral("Below 10\u00B0C"));
  const QString firstStamp = box().Label1->text();

  // An hour later the reading crosses the other threshold; flashTick alone, with no tick, rewrites
  // the direction text and gives Label1 a new stamp.
  clock.advanceMs(60 * 60 * 1000);
  reading(35);
  box().flashTick();
  EXPECT_EQ(box().Text1->text(), QStringLiteral("Above 30\u00B0C"));
  EXPECT_TRUE(box().Label1->text().startsWith(QStringLiteral("Alert: ")));
  EXPECT_NE(box().Label1->text(), firstStamp);

  // The same direction again leaves text and stamp alone.
  const QString stamp = box().Label1->text();
  clock.advanceMs(60 * 60 * 1000);
  box().flashTick();
  EXPECT_EQ(box().Label1->text(), stamp);

  // With Text1 cleared only one threshold is left, so even an evaluated value far below the range
  // leaves the direction text as it was.
  form->Text1->clear();
  editAlarmState(form->alarm(), [](AlarmState& s) { s.evaluated = -50; });
  box().flashTick();
  EXPECT_EQ(box().Text1->text(), QStringLiteral("Above 30\u00B0C")) << "a single threshold never refreshes";
}

TEST_F(AlertBoxTest, CaptionCarriesTheTitleAndTheBoxIsTopMostOnlyWhileSounding) {
  host.title = QStringLiteral(" Cellar ");
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  // The title goes between the brackets untrimmed, its spaces kept.
  EXPECT_EQ(box().windowTitle(), QStringLiteral("Ostrela ( Cellar )"));
  EXPECT_TRUE(box().isVisible());
  EXPECT_TRUE(box().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(box().focusWidget(), box().Picture1);

  // Ending the alert takes the box down without showing it once more.
  int shows = 0;
  // The filter is removed before the counter leaves scope; a Show event during the reading that
  // ends the alert would mean the box was shown again before hiding.
  EventCounter counter(QEvent::Show, shows);
  box().installEventFilter(&counter);
  reading(20);
  box().removeEventFilter(&counter);
  EXPECT_FALSE(box().isVisible());
  EXPECT_FALSE(box().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(shows, 0);
}

TEST_F(AlertBoxTest, CloseBoxBetweenBlocksOrByCodeDoesNotDismiss) {
  QCloseEvent userClose;
  // Marking the event spontaneous makes it look like a close by the user; the box refuses it, and
  // refusing does not count as dismissing.
  QSpontaneKeyEvent::setSpontaneous(&userClose);
  QCoreApplication::instance()->notify(&box(), &userClose);
  EXPECT_FALSE(userClose.isAccepted());
  EXPECT_FALSE(form->alarm().state().dismissed);

  box().show();
  EXPECT_TRUE(box().close()) << "program code closes it";
  EXPECT_FALSE(form->alarm().state().dismissed);
}

TEST_F(AlertBoxTest, UnloadEndsTheSoundAndClearsTheEpisode) {
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  box().unload();
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(box().Timer1->isActive());
  EXPECT_EQ(form->alarm().state().raised, 0);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  // Letting the event loop run after unload proves that no new block starts, since the play count
  // stays at one.
  settle();
  EXPECT_EQ(alertPlayer.plays.size(), 1) << "no block starts after unload";
  box().togglePlay();
  EXPECT_FALSE(sounding());
}

// Each play ends from the event loop at once; an alert of a thousand blocks
// must run at a constant stack depth. The depth reached within the first ten
// blocks is the measure, so the test holds whatever a build's frames weigh
// (sanitizers make them several times larger).
TEST_F(AlertBoxTest, ThousandBlocksKeepAFlatCallStack) {
  // The stack grows downward here, so each depth is this frame's address minus the frame address
  // inside onPlay.
  const auto base = reinterpret_cast<quintptr>(__builtin_frame_address(0));
  std::vector<quintptr> depths;
  alertPlayer.autoFinish = true;
  alertPlayer.onPlay = [&depths, base] {
    depths.push_back(base - reinterpret_cast<quintptr>(__builtin_frame_address(0)));
  };
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  // Five plays per block, as the indices below show: entries 5 to 49 are blocks 2 to 10, entries
  // from 50 on are blocks 11 to 1000.
  const size_t plays = 1000 * 5;
  QEventLoop loop;
  // A minute at most; the poll quits the loop as soon as enough plays are recorded.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (depths.size() >= plays) loop.quit();
  });
  poll.start(20);
  loop.exec();
  ASSERT_GE(depths.size(), plays);
  // Unchecking Check1 ends the alert; the wait holds until alertActive drops to 0 before the
  // depths are compared.
  form->Check1->setChecked(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->alarm().state().alertActive == 0; }, 5000));

  // The first block was started from the test's own frame; blocks 2 to 10 set the measure.
  const quintptr afterTen = *std::max_element(depths.begin() + 5, depths.begin() + 50);
  const quintptr afterThousand = *std::max_element(depths.begin() + 50, depths.begin() + plays);
  // Twice the early depth leaves room for noise but fails if the depth grows from block to block.
  EXPECT_LT(afterThousand, afterTen * 2) << "deepest play in blocks 2-10: " << afterTen
                                         << " bytes; in blocks 11-1000: " << afterThousand << " bytes";
}
