/*
 * Runs the alarm state machine through the fixture. Readings shown on the fake main panel are
 * evaluated against the thresholds. The fake clock and direct delayTick calls stand in for the
 * delay timer, and ending the fake alert player's play, followed by settle(), stands in for a
 * sound that finishes. The tests follow an episode from the first out-of-range reading, through
 * the delay, to a raised alert with sound, box and e-mail. They then end it by a return into
 * range, a dismissal, disarming, cleared thresholds or an exit request. Assertions read the
 * alarm's state record, the alert box widgets and the plays and mails the fakes recorded.
 */
#include <QTest>
#include <QTimer>

#include "AlarmFixture.h"
#include "support/EditAlarmState.h"

namespace {
// Every alert e-mail body starts with this fixed text; a single line that depends on direction and
// unit follows it.
const QString kFirst = QStringLiteral("This is an auto-generated notification from Ostrela.\r\n\r\n");
}

using AlarmStates = AlarmFixture;

// The from box holds 1 and the converted box holds 2. The evaluated value comes from whichever box
// is in the thresholds' unit. Celsius thresholds (unit 0) with Fahrenheit input read the converted
// box and get 2; with Celsius input they read the from box and get 1. Fahrenheit thresholds (unit
// 1) do the reverse.
TEST_F(AlarmStates, TemperatureIsReadFromTheMainPanelBoxInTheThresholdUnit) {
  struct Case {
    int unit;
    bool fahrenheitInput;
    double expected;  // from box holds 1, converted box 2
  };
  const Case cases[] = {{0, true, 2}, {0, false, 1}, {1, true, 1}, {1, false, 2}};
  arm(QStringLiteral("10"), QString());
  for (const Case& c : cases) {
    form->Combo2->setCurrentIndex(c.unit);
    host.fahrenheitInput = c.fahrenheitInput;
    host.fromText = QStringLiteral("1.0");
    host.toText = QStringLiteral("2.0");
    // evaluateThresholds is called directly, so the test stores a new evaluated value without
    // going through the monitoring cycle.
    form->evaluateThresholds();
    EXPECT_EQ(form->alarm().state().evaluated, c.expected)
        << "unit " << c.unit << " F input " << c.fahrenheitInput;
  }
  // Text typed into the unit box selects no item: the thresholds count as Fahrenheit.
  form->Combo2->setEditText(QStringLiteral("K"));
  // With "K" the unit index is -1 and counts as Fahrenheit, so Fahrenheit input is read from the
  // from box and gives 1.0.
  host.fahrenheitInput = true;
  form->evaluateThresholds();
  EXPECT_EQ(form->alarm().state().evaluated, 1.0);
}

TEST_F(AlarmStates, OutOfRangeIsStrictForEachThresholdCombination) {
  struct Case {
    const char* min;
    const char* max;
    double t;
    bool out;
  };
  const Case cases[] = {
      {"10", "", 10.0, false}, {"10", "", 9.9, true},   {"", "30", 30.0, false}, {"", "30", 30.1, true},
      {"10", "30", 20, false}, {"10", "30", 31, true},  {"10", "30", 9, true},   {"20", "20", 20, false},
      {"-5", "", -5.1, true},  {"abc", "", -0.1, true}, {"", "", 1000, false},   {"", "", -1000, false},
  };
  for (const Case& c : cases) {
    form->Text1->setText(QString::fromLatin1(c.min));
    form->Text2->setText(QString::fromLatin1(c.max));
    // settings() is called again after each pair of setText calls, so every case is judged on the
    // texts set just before it.
    EXPECT_EQ(form->settings().limits.outside(c.t), c.out) << c.min << ".." << c.max << " at " << c.t;
  }
}

// With Max 30 and no delay, 30.0 starts nothing. 30.1 starts an episode at the clock's current
// time and starts the delay timer, but the alert is raised only at the next tick, even with a zero
// delay.
TEST_F(AlarmStates, MaxOnlyThirtyWaitsAtThirtyPointOneAndRaisesAtTheNextTick) {
  arm(QString(), QStringLiteral("30"));
  reading(30.0);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_FALSE(form->Timer1().isActive());

  reading(30.1);
  EXPECT_TRUE(form->alarm().state().exceedStarted);
  EXPECT_EQ(form->alarm().state().raised, 0);
  EXPECT_TRUE(form->Timer1().isActive());
  EXPECT_EQ(form->alarm().exceedStart(), clock.now());
  EXPECT_FALSE(box().isVisible());

  // One second later the tick raises the alert. It sets alertActive and raised to 1, resets
  // flashTicks, stops the delay timer, shows the box on top with its own timer running and plays
  // the first sound in the list. No e-mail goes out because e-mail is not enabled.
  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
  EXPECT_EQ(form->alarm().state().raised, 1);
  EXPECT_EQ(form->alarm().state().flashTicks, 0);
  EXPECT_FALSE(form->Timer1().isActive());
  EXPECT_TRUE(box().isVisible());
  EXPECT_TRUE(box().Timer1->isActive());
  EXPECT_EQ(box().Text1->text(), QStringLiteral("Above 30\u00B0C"));
  EXPECT_TRUE(box().Label1->text().startsWith(QStringLiteral("Alert: ")));
  // The host title is empty here, so the caption has no title in parentheses; the e-mail order
  // test shows the form with a title.
  EXPECT_EQ(box().windowTitle(), QStringLiteral("Ostrela "));
  EXPECT_EQ(box().size(), QSize(227, 158));
  EXPECT_TRUE(sounding());
  EXPECT_EQ(alertPlayer.plays, QStringList{QStringLiteral("/sounds/tmpBleep.$$$")});
  EXPECT_TRUE(box().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(mail.sent.isEmpty());

  // Further out-of-range readings keep the alert without restarting the delay.
  reading(31);
  EXPECT_FALSE(form->Timer1().isActive());
  EXPECT_EQ(form->alarm().state().alertActive, 1);
}

// With a 5-second delay, three ticks count 3 seconds and raise nothing. A reading back in range
// then ends the episode without any mail, because no alert was raised. A later excursion starts a
// new episode with a later start time: four ticks are not enough, and the fifth raises the alert
// at 5 seconds.
TEST_F(AlarmStates, ShortExcursionWithinTheDelayRaisesNothingAndNextEpisodeStartsAfresh) {
  form->chkEmailEnable->setChecked(true);
  arm(QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("5"));
  reading(35);
  const QDateTime firstStart = form->alarm().exceedStart();
  for (int s = 0; s < 3; ++s) tick();
  EXPECT_EQ(form->alarm().elapsedSecs(), 3);
  EXPECT_EQ(form->alarm().state().raised, 0);
  // The clock moves another 200 ms, to 3.2 s after the start, before the in-range reading arrives.
  clock.advanceMs(200);
  reading(25);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_FALSE(form->Timer1().isActive());
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_TRUE(mail.sent.isEmpty());

  clock.advanceMs(10000);
  reading(36);
  EXPECT_GT(form->alarm().exceedStart(), firstStart);
  for (int s = 0; s < 4; ++s) tick();
  EXPECT_EQ(form->alarm().state().alertActive, 0) << "the delay counts from the new start";
  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
  EXPECT_EQ(form->alarm().elapsedSecs(), 5);
}

// Elapsed seconds count whole-second boundaries crossed, not full 1000 ms spans. The start is 900
// ms past a second and the tick comes 200 ms later, so one boundary has passed: elapsedSecs is 1,
// which meets the 1-second delay.
TEST_F(AlarmStates, ElapsedSecondsCountSecondBoundaries) {
  arm(QString(), QStringLiteral("30"), QStringLiteral("1"));
  clock.set(QDateTime(QDate(2004, 3, 4), QTime(12, 0, 0, 900)));
  reading(40);
  tick(200);  // 12:00:01.100: one boundary passed
  EXPECT_EQ(form->alarm().elapsedSecs(), 1);
  EXPECT_EQ(form->alarm().state().alertActive, 1);
}

// The box text reads "Below" plus Min or "Above" plus Max, followed by the selected unit symbol.
// The mail line uses "fallen below" or "risen above". The threshold is repeated as typed, so
// "86.5" stays "86.5".
TEST_F(AlarmStates, AlertAndMailTextsFollowDirectionAndUnit) {
  struct Case {
    const char* min;
    const char* max;
    int unit;
    double t;
    const char* text;
    const char* mailLine;
  };
  const Case cases[] = {
      {"10", "30", 0, 5, "Below 10\u00B0C", "Temperature has fallen below 10\u00B0C"},
      {"10", "30", 0, 35, "Above 30\u00B0C", "Temperature has risen above 30\u00B0C"},
      {"50", "", 1, 40, "Below 50\u00B0F", "Temperature has fallen below 50\u00B0F"},
      {"", "86.5", 1, 90, "Above 86.5\u00B0F", "Temperature has risen above 86.5\u00B0F"},
  };
  form->chkEmailEnable->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Unchecking first makes arm()'s setChecked(true) a real change, so each case arms again with
    // its own thresholds.
    form->Check1->setChecked(false);
    mail.sent.clear();
    arm(QString::fromUtf8(c.min), QString::fromUtf8(c.max), QStringLiteral("0"), c.unit);
    reading(c.t);
    tick();
    EXPECT_EQ(box().Text1->text(), QString::fromUtf8(c.text));
    EXPECT_TRUE(form->alarm().state().mailSent);
    EXPECT_EQ(form->alarm().state().mailBody, kFirst + QString::fromUtf8(c.mailLine));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent[0].body, form->alarm().state().mailBody);
    // Disarming ends the alert after the play in progress.
    form->Check1->setChecked(false);
    // Disarming does not end the alert at once; it ends once the current play finishes and the
    // queued events have run.
    endPlay();
    ASSERT_EQ(form->alarm().state().alertActive, 0);
  }
}

// After an alert for a fall below 10, a reading of 20 ends the alert at once. It stops the sound,
// hides the box, stops the box timer, clears the stay-on-top flag and clears mailSent. The return
// e-mail names Max 30, because with both thresholds the Max is tested first.
TEST_F(AlarmStates, AlertThenReturnSendsTwoMailsAndTheReturnTestsMaxFirst) {
  form->chkEmailEnable->setChecked(true);
  arm(QStringLiteral("10"), QStringLiteral("30"));
  reading(5);
  tick();
  ASSERT_EQ(mail.sent.size(), 1);
  EXPECT_TRUE(mail.sent[0].body.endsWith(QStringLiteral("Temperature has fallen below 10\u00B0C")));

  reading(20);
  // The in-range reading silences the sound at once and ends the alert.
  EXPECT_GE(alertPlayer.stops, 1);
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(box().isVisible());
  EXPECT_FALSE(box().Timer1->isActive());
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_FALSE(form->alarm().state().mailSent);
  ASSERT_EQ(mail.sent.size(), 2);
  EXPECT_EQ(
      mail.sent[1].body,
      kFirst + QStringLiteral("Temperature no longer exceeds threshold - has returned to below 30\u00B0C"));
  EXPECT_FALSE(box().windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The interrupted play's end finds nothing left to do.
  const int plays = alertPlayer.plays.size();
  settle();
  EXPECT_EQ(alertPlayer.plays.size(), plays);
  EXPECT_EQ(mail.sent.size(), 2);
  EXPECT_EQ(form->alarm().state().alertActive, 0);
}

// The e-mail goes out after the box text is written, but before the box is shown and before its
// caption takes on the host title "Lab".
TEST_F(AlarmStates, AlarmMailGoesOutWithTheTextSetAndBeforeTheBoxIsShown) {
  host.title = QStringLiteral("Lab");
  bool shownAtSend = true;
  QString textAtSend, captionAtSend;
  // The hook captures the box's visibility, text and caption at the moment the transport's send is
  // called.
  mail.onSend = [&] {
    shownAtSend = box().isVisible();
    textAtSend = box().Text1->text();
    captionAtSend = box().windowTitle();
  };
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  ASSERT_EQ(mail.sent.size(), 1);
  EXPECT_FALSE(shownAtSend);
  EXPECT_EQ(textAtSend, QStringLiteral("Above 30\u00B0C"));
  EXPECT_NE(captionAtSend, QStringLiteral("Ostrela (Lab)")) << "the caption follows the e-mail";
  EXPECT_EQ(box().windowTitle(), QStringLiteral("Ostrela (Lab)"));
  EXPECT_TRUE(box().isVisible());
}

// With both thresholds the return e-mail tests the maximum first, whatever
// the direction of the alert was.
TEST_F(AlarmStates, ReturnMailWithBothThresholdsTestsMaxFirst) {
  struct Case {
    const char* min;
    const char* max;
    double out;
    double back;
    const char* line;  // nullptr: no return e-mail
  };
  // Worked cases: back at 20 or 10, the value is below 30, so the line names Max whatever the
  // alert's direction. Back at 30 it is not strictly below 30, so the Min test follows and 30 is
  // above 10. For 20..20 back at 20, the value is neither below nor above 20, so no return e-mail
  // is sent.
  const Case cases[] = {
      {"10", "30", 5, 20, "has returned to below 30\u00B0C"},
      {"10", "30", 35, 20, "has returned to below 30\u00B0C"},
      {"10", "30", 35, 30, "has returned to above 10\u00B0C"},
      {"10", "30", 5, 10, "has returned to below 30\u00B0C"},
      {"20", "20", 25, 20, nullptr},
  };
  form->chkEmailEnable->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min) + ".." + c.max + " back at " + std::to_string(c.back));
    mail.sent.clear();
    arm(QString::fromUtf8(c.min), QString::fromUtf8(c.max));
    reading(c.out);
    tick();
    ASSERT_EQ(form->alarm().state().alertActive, 1);
    reading(c.back);
    EXPECT_EQ(form->alarm().state().alertActive, 0);
    EXPECT_FALSE(form->alarm().state().mailSent);
    if (c.line) {
      ASSERT_EQ(mail.sent.size(), 2);
      EXPECT_EQ(mail.sent[1].body, kFirst + QStringLiteral("Temperature no longer exceeds threshold - ") +
                                       QString::fromUtf8(c.line));
    } else {
      EXPECT_EQ(mail.sent.size(), 1);
    }
    // Disarming and letting queued events run clears the way before the next case arms again.
    form->Check1->setChecked(false);
    settle();
  }
}

// With only one threshold, the return line names that threshold: "above" for Min and "below" for
// Max.
TEST_F(AlarmStates, ReturnMailWithASingleThresholdNamesIt) {
  struct Case {
    const char* min;
    const char* max;
    double out;
    const char* line;
  };
  const Case cases[] = {
      {"10", "", 5, "has returned to above 10\u00B0C"},
      {"", "30", 35, "has returned to below 30\u00B0C"},
  };
  form->chkEmailEnable->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mail.sent.clear();
    arm(QString::fromUtf8(c.min), QString::fromUtf8(c.max));
    reading(c.out);
    tick();
    reading(20);
    ASSERT_EQ(mail.sent.size(), 2);
    EXPECT_TRUE(mail.sent[1].body.endsWith(QString::fromUtf8(c.line)));
    form->Check1->setChecked(false);
    settle();
  }
}

// Escape has the same effect as the box's close button: the alert is dismissed, the sound stops
// and the box hides.
TEST_F(AlarmStates, EscapeInTheAlertBoxDoesWhatItsCloseBoxDoes) {
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  ASSERT_TRUE(sounding());
  ASSERT_TRUE(box().isVisible());
  box().activateWindow();
  // The box must be the active window so that the key event reaches it and its focus widget.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box()));
  QTest::keyClick(box().focusWidget() ? box().focusWidget() : &box(), Qt::Key_Escape);
  EXPECT_TRUE(form->alarm().state().dismissed);
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(box().isVisible());
  settle();
}

// A spontaneous close on the alert box is ignored, but it dismisses the alert. The sound stops,
// the box hides and the alert ends. While dismissed, out-of-range readings start no episode. Only
// a reading back in range clears the flag, and it sends no return e-mail. The next excursion
// raises the alert and sends mail again.
TEST_F(AlarmStates, ClosingTheBoxDismissesUntilBackInRangeAndSendsNoReturnMail) {
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  ASSERT_TRUE(sounding());

  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  QCoreApplication::instance()->notify(&box(), &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_TRUE(form->alarm().state().dismissed);
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(box().isVisible());
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  settle();

  // Still out of range: no new episode however long it lasts.
  for (int i = 0; i < 5; ++i) {
    reading(36);
    EXPECT_FALSE(form->alarm().state().exceedStarted);
    EXPECT_FALSE(form->Timer1().isActive());
  }
  reading(20);
  EXPECT_FALSE(form->alarm().state().dismissed);
  EXPECT_EQ(mail.sent.size(), 1) << "no return e-mail after a dismissal";

  reading(35);
  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
  EXPECT_EQ(mail.sent.size(), 2);
}

TEST_F(AlarmStates, AutomaticSwitchOffThroughThePlayButtonEndsTheAlertWithoutReturnMail) {
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  // 5001 is one more than the 5000-tick limit in the condition below, so the automatic switch-off
  // applies.
  editAlarmState(form->alarm(), [](AlarmState& s) { s.flashTicks = 5001; });
  // What the monitoring cycle does.
  if (form->alarm().state().alertActive == 1 && form->alarm().state().flashTicks > 5000 &&
      box().playCaption() == QLatin1String("Stop")) {
    // The dismissed flag is set before togglePlay, so stopping the play ends the alert as a
    // dismissal. That is why a later 35 starts no episode and no return e-mail is sent.
    editAlarmState(form->alarm(), [](AlarmState& s) { s.dismissed = true; });
    box().togglePlay();
  }
  EXPECT_FALSE(box().isVisible());
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  settle();
  reading(35);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_EQ(mail.sent.size(), 1);
}

// Disarming during an alert lets the current play finish; only then is the box hidden and every
// flag reset. No second play starts and no return e-mail follows the alarm e-mail.
TEST_F(AlarmStates, DisarmingWhileAlertingEndsAfterThePlayInProgress) {
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  form->Check1->setChecked(false);
  EXPECT_TRUE(box().isVisible()) << "the play in progress finishes first";
  endPlay();
  EXPECT_FALSE(box().isVisible());
  EXPECT_FALSE(sounding());
  EXPECT_EQ(alertPlayer.plays.size(), 1);
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_EQ(form->alarm().state().raised, 0);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_FALSE(form->alarm().state().mailSent);
  EXPECT_FALSE(form->alarm().state().dismissed);
  EXPECT_EQ(mail.sent.size(), 1);
}

// Disarming while the delay runs keeps the episode and its start time. Five ticks pass the
// 3-second delay without raising anything. After arming again, the reading keeps the original
// start, so the very next tick raises the alert.
TEST_F(AlarmStates, DisarmingWhileWaitingKeepsTheEpisodeAndRearmingRaisesAtTheNextTick) {
  arm(QString(), QStringLiteral("30"), QStringLiteral("3"));
  reading(35);
  const QDateTime start = form->alarm().exceedStart();
  form->Check1->setChecked(false);
  for (int s = 0; s < 5; ++s) {
    reading(35);
    tick();
  }
  EXPECT_TRUE(form->Timer1().isActive()) << "the delay timer runs on without effect";
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  form->Check1->setChecked(true);
  reading(35);
  EXPECT_EQ(form->alarm().exceedStart(), start);
  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
}

// Re-armed with both thresholds after the value came back while disarmed: the
// waiting episode's tick raises an alert with no direction, so neither an
// alert text nor an e-mail, and the end of its block finds the value in range.
TEST_F(AlarmStates, RaisingWithNeitherDirectionWritesNoTextAndSendsNoMail) {
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"));
  reading(35);
  ASSERT_TRUE(form->Timer1().isActive());
  form->Check1->setChecked(false);
  // With only Max 30 set, 20 is in range, yet while disarmed the episode is left as it is.
  reading(20);  // taken in while disarmed; the episode stays
  // Text1 is set to 10 so both thresholds are present and arming accepts 10..30.
  form->Text1->setText(QStringLiteral("10"));
  form->Check1->setChecked(true);
  ASSERT_TRUE(form->Check1->isChecked());
  // The earlier text shows that a raise with no direction leaves the box text unchanged.
  box().Text1->setText(QStringLiteral("earlier text"));

  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
  EXPECT_EQ(form->alarm().state().raised, 1);
  EXPECT_EQ(box().Text1->text(), QStringLiteral("earlier text"));
  EXPECT_TRUE(box().Label1->text().startsWith(QStringLiteral("Alert: ")));
  EXPECT_TRUE(box().isVisible());
  EXPECT_TRUE(sounding());
  EXPECT_FALSE(form->alarm().state().mailSent);
  EXPECT_TRUE(mail.sent.isEmpty());

  // When the block of plays ends the value is 20, which is in range, so the alert ends. No return
  // e-mail follows, because no alarm e-mail was sent.
  endBlock();
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_FALSE(box().isVisible());
  EXPECT_FALSE(sounding());
  EXPECT_TRUE(mail.sent.isEmpty()) << "no alarm e-mail went out, so no return e-mail either";
}

// While the settings panel is open and application-modal, the alert box is not shown when the
// delay runs out. The e-mail still goes out, the alert is reset and the episode ends. The next
// reading starts a new episode with a later start, and its second tick sends another e-mail
// without raising. After the panel is hidden, the same steps raise the alert.
TEST_F(AlarmStates, OpenSettingsPanelSwallowsTheAlertAndRestartsTheEpisode) {
  form->chkEmailEnable->setChecked(true);
  arm(QString(), QStringLiteral("30"), QStringLiteral("2"));
  form->showModal();
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);

  reading(35);
  const QDateTime firstStart = form->alarm().exceedStart();
  tick();
  tick();
  EXPECT_FALSE(box().isVisible());
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_EQ(form->alarm().state().raised, 0);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_FALSE(form->Timer1().isActive());
  EXPECT_FALSE(sounding());
  EXPECT_EQ(mail.sent.size(), 1) << "the e-mail went out before the box failed";

  reading(35);
  EXPECT_GT(form->alarm().exceedStart(), firstStart);
  tick();
  tick();
  EXPECT_EQ(mail.sent.size(), 2);
  EXPECT_EQ(form->alarm().state().alertActive, 0);

  form->hide();
  reading(35);
  tick();
  tick();
  EXPECT_EQ(form->alarm().state().alertActive, 1);
  EXPECT_TRUE(box().isVisible());
}

// With both threshold boxes cleared, no value counts as out of range. At the end of the block the
// alert ends, and no return e-mail is sent.
TEST_F(AlarmStates, ClearedThresholdsEndTheAlertAtTheEndOfTheBlockWithoutMail) {
  form->chkEmailEnable->setChecked(true);
  arm(QStringLiteral("10"), QStringLiteral("30"));
  reading(35);
  tick();
  form->Text1->clear();
  form->Text2->clear();
  endBlock();
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_FALSE(form->alarm().state().mailSent);
  EXPECT_FALSE(box().isVisible());
  EXPECT_EQ(mail.sent.size(), 1);
}

// An exit request waits for the current play to end and then asks the host to unload once; a
// further afterSoundBlock does not unload again.
TEST_F(AlarmStates, ExitRequestShutsDownOnceAfterThePlayInProgress) {
  arm(QString(), QStringLiteral("30"));
  reading(35);
  tick();
  editAlarmState(form->alarm(), [](AlarmState& s) { s.exitPending = true; });
  EXPECT_EQ(host.unloads, 0);
  endPlay();
  EXPECT_EQ(host.unloads, 1);
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(box().isVisible());
  form->alarm().afterSoundBlock();
  EXPECT_EQ(host.unloads, 1);
}

// While the value stays out of range, plays come in blocks of five. Ending the fifth play starts
// the next block at once with the same file, so there are six plays. A sound name typed into the
// box rather than chosen from the list leaves the next block on the previous file.
TEST_F(AlarmStates, BlocksOfFivePlaysFollowEachOtherWhileOutOfRange) {
  arm(QString(), QStringLiteral("30"));
  form->Combo1->setCurrentIndex(8);
  reading(35);
  tick();
  // Five play endings complete the first block of five.
  for (int i = 0; i < 5; ++i) endPlay();
  // The second block started at once with the same file.
  EXPECT_EQ(alertPlayer.plays.size(), 6);
  EXPECT_EQ(alertPlayer.plays.last(), QStringLiteral("/sounds/tmpSqeek.$$$"));
  EXPECT_TRUE(sounding());
  EXPECT_EQ(form->alarm().state().alertActive, 1);

  // A sound typed rather than chosen keeps the previous file.
  form->Combo1->setEditText(QStringLiteral("Gong"));
  endBlock();
  EXPECT_EQ(alertPlayer.plays.last(), QStringLiteral("/sounds/tmpSqeek.$$$"));
}
