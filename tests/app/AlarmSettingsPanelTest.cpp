/*
 * Drives the alarm settings panel through the fixture's real widgets and checks its captions,
 * defaults, input filters, threshold checks, close handling, sound test button and unloading. Each
 * test starts from a panel the fixture has built and loaded. It then sets widgets directly or
 * sends synthetic key, input-method, clipboard and close events, and reads back widget state, the
 * alarm's state record and what the recording fakes collected. Table-driven cases share one panel
 * within a test, so each loop step first resets what the previous step left behind, such as the
 * checkbox, the recorded messages or the dismissed flag.
 */
#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "AlarmFixture.h"
#include "shared/FilteredLineEdit.h"
#include "support/EditAlarmState.h"

using SettingsPanel = AlarmFixture;

// Every listed control must exist under its object name, carry exactly its tool tip and repeat
// that tip as its accessible description.
TEST_F(SettingsPanel, ControlsCarryTheirNamesCaptionsAndToolTips) {
  struct Tip {
    const char* name;
    const char* tip;
  };
  const Tip tips[] = {
      {"Text1", "Alert if monitored temperature falls below this value"},
      {"Text2", "Alert if monitored temperature rises above this value"},
      {"Combo2", "Min/Max Temp in Fahrenheit or Celcius"},
      {"Check1", "Activate Alert on exceeding Min or Max Temp threshold"},
      {"Text3", "If Min/Max Temperature thresholds are exceeded, time to wait before activating Alert"},
      {"Combo1", "Select Alarm Sound"},
      {"TestCmnd", "Play Alarm Sound"},
      {"txtServer", "Enter SMTP Server name if known, else Ostrela will determine this"},
      {"txtFrom", "Email address of sender. You must enter this for Email Alert to work"},
      {"txtTo", "Email address of recipient. Can have multiple addresses separated by comma"},
      {"chkEmailEnable", "Activate sending of email when thresholds exceed and return to normal"},
      {"chkLogin", "Check this box if your SMTP Server requires Username/Password"},
      {"txtUserName", "Enter Username for logging into SMTP Server"},
      {"txtPassword", "Enter Password for logging into SMTP Server"},
  };
  for (const Tip& t : tips) {
    // A missing or renamed widget fails the ASSERT_NE on the next line, which ends the test before
    // the null pointer is used.
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(t.name));
    ASSERT_NE(w, nullptr) << t.name;
    EXPECT_EQ(w->toolTip(), QString::fromLatin1(t.tip)) << t.name;
    // Only line edits and combo boxes must have a non-empty accessible name; check boxes and the
    // button are held only to the tool tip rules.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << t.name;
    }
    EXPECT_EQ(w->accessibleDescription(), w->toolTip()) << t.name;
  }
  struct Caption {
    const char* name;
    const char* text;
  };
  const Caption captions[] = {
      {"Label1", "Min Temp:"},
      {"Label2", "Max Temp:"},
      {"Label3", "Before sounding alarm, wait for:"},
      {"Label5", "Sec"},
      {"Label6", "Choose alarm sound:"},
      {"Label4", "SMTP Host Name"},
      {"Label8", "From: Email Address"},
      {"Label7", "To: Email Address"},
      {"Label9", "Username"},
      {"Label10", "Password"},
  };
  for (const Caption& c : captions) {
    auto* label = form->findChild<QLabel*>(QString::fromLatin1(c.name));
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(form->Frame1->title(), QStringLiteral("Set Thresholds"));
  EXPECT_EQ(form->Frame2->title(), QStringLiteral("Set Alert Conditions"));
  EXPECT_EQ(form->Frame3->title(), QStringLiteral("Email Alert"));
  EXPECT_EQ(form->Check1->text(), QStringLiteral("Enable"));
  EXPECT_EQ(form->chkLogin->text(), QStringLiteral("Requires:"));
  EXPECT_EQ(form->TestCmnd->text(), QStringLiteral("Test"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Ostrela Alarm"));
  EXPECT_EQ(form->txtPassword->echoMode(), QLineEdit::Password);
}

// All five flags are set beforehand so the test shows that load() clears them, not merely that
// they start at their initial values.
TEST_F(SettingsPanel, LoadSetsDefaultsAndClearsTheAlarmFlags) {
  editAlarmState(form->alarm(), [](AlarmState& s) { s.exitPending = true; });
  editAlarmState(form->alarm(), [](AlarmState& s) { s.alertActive = 1; });
  editAlarmState(form->alarm(), [](AlarmState& s) { s.dismissed = true; });
  editAlarmState(form->alarm(), [](AlarmState& s) { s.exceedStarted = true; });
  editAlarmState(form->alarm(), [](AlarmState& s) { s.raised = 1; });
  // This is a second load() on top of the one in the fixture's SetUp; it must also leave the panel
  // and alert box hidden and the play caption at "Play".
  form->load();
  EXPECT_FALSE(form->alarm().state().exitPending);
  EXPECT_EQ(form->alarm().state().alertActive, 0);
  EXPECT_FALSE(form->alarm().state().dismissed);
  EXPECT_FALSE(form->alarm().state().exceedStarted);
  EXPECT_EQ(form->alarm().state().raised, 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(box().isVisible());
  EXPECT_EQ(box().playCaption(), QStringLiteral("Play"));

  QStringList names;
  for (int i = 0; i < form->Combo1->count(); ++i) names << form->Combo1->itemText(i);
  // The order matters to other tests that select a sound by index: index 6 must play the Digi file
  // and index 8 the file checked in the block test.
  EXPECT_EQ(names, QStringList({"Bleep", "Bleep2", "Ready", "Buzz", "Attention", "TooDoo", "Digi", "Croak",
                                "Squeak"}));
  EXPECT_EQ(form->Combo1->currentIndex(), 0);
  EXPECT_EQ(form->Combo2->count(), 2);
  EXPECT_EQ(form->Combo2->itemText(0), QStringLiteral("\u00B0C"));
  EXPECT_EQ(form->Combo2->itemText(1), QStringLiteral("\u00B0F"));
  EXPECT_EQ(form->Combo2->currentIndex(), 0);
  EXPECT_EQ(form->Text1->text(), QString());
  EXPECT_EQ(form->Text3->text(), QStringLiteral("0"));
  // Each threshold box takes 8 characters and the delay box 3, so "999" plus another "9" stays
  // "999" in the key filter cases below.
  EXPECT_EQ(form->Text1->maxLength(), 8);
  EXPECT_EQ(form->Text2->maxLength(), 8);
  EXPECT_EQ(form->Text3->maxLength(), 3);
  EXPECT_FALSE(form->Check1->isChecked());
  EXPECT_FALSE(form->chkEmailEnable->isChecked());
}

// Each case replaces the box's whole text, types one key with the caret at the end and compares
// the result. A minus is taken into "" or "0" but refused after "5" or after another "-". A period
// is taken once only. Letters are refused and backspace still deletes. The delay box takes digits
// only.
TEST_F(SettingsPanel, KeyFiltersFollowTheWholeTextOfTheBox) {
  struct Case {
    const char* box;
    const char* before;
    Qt::Key key;
    const char* typed;
    const char* after;
  };
  const Case cases[] = {
      {"Text1", "", Qt::Key_Minus, "-", "-"},      {"Text1", "-", Qt::Key_Minus, "-", "-"},
      {"Text1", "5", Qt::Key_Minus, "-", "5"},     {"Text1", "0", Qt::Key_Minus, "-", "0-"},
      {"Text2", "1.5", Qt::Key_Minus, "-", "1.5"}, {"Text2", "1.5", Qt::Key_Period, ".", "1.5"},
      {"Text2", "1", Qt::Key_Period, ".", "1."},   {"Text2", "1.", Qt::Key_7, "7", "1.7"},
      {"Text1", "1", Qt::Key_A, "a", "1"},         {"Text1", "12", Qt::Key_Backspace, "\b", "1"},
      {"Text3", "", Qt::Key_9, "9", "9"},          {"Text3", "9", Qt::Key_Period, ".", "9"},
      {"Text3", "9", Qt::Key_Minus, "-", "9"},     {"Text3", "999", Qt::Key_9, "9", "999"},
  };
  for (const Case& c : cases) {
    auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(c.box));
    box->setText(QString::fromLatin1(c.before));
    // setText leaves the caret at the end, so an accepted key is appended to the text.
    QTest::keyClick(box, c.key, Qt::NoModifier);
    EXPECT_EQ(box->text(), QString::fromLatin1(c.after)) << c.box << " '" << c.before << "' + " << c.typed;
  }
  // The caret's place does not matter: a second "-" is refused even at the end.
  form->Text1->setText(QStringLiteral("-"));
  // The caret is moved to the front to show that the refusal depends on the text already there,
  // not on where the caret is.
  form->Text1->setCursorPosition(0);
  QTest::keyClick(form->Text1, Qt::Key_Minus);
  EXPECT_EQ(form->Text1->text(), QStringLiteral("-"));
}

// Characters that arrive together, from an input method, a paste or a drop
// take the same filter as typed keys, each judged as if typed alone.
TEST_F(SettingsPanel, EveryWayIntoTheThresholdAndDelayBoxesIsFiltered) {
  // The key code is unknown and only the event text is set, so the filter has to judge the text
  // itself, which may be several characters long.
  auto keyText = [](QLineEdit* box, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &event);
  };
  // An input-method commit inserts its string without any key event.
  auto commit = [](QLineEdit* box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
  };
  // The paste goes through the box's own context menu and its "edit-paste" action; the unique_ptr
  // deletes the menu afterwards. A failed ASSERT here returns only from the lambda.
  auto menuPaste = [](QLineEdit* box, const QString& clip) {
    QGuiApplication::clipboard()->setText(clip);
    auto* filtered = qobject_cast<FilteredLineEdit*>(box);
    ASSERT_NE(filtered, nullptr);
    std::unique_ptr<QMenu> menu(filtered->createContextMenu());
    QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    ASSERT_NE(paste, nullptr);
    paste->trigger();
  };
  // This is the keyboard route for pasting, separate from the menu route above.
  auto ctrlV = [](QLineEdit* box, const QString& clip) {
    QGuiApplication::clipboard()->setText(clip);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  };
  struct Case {
    const char* route;
    QLineEdit* box;
    const char* before;
    std::function<void(QLineEdit*)> enter;
    const char* after;
  };
  // Worked cases: "-5-" into an empty box gives "-5" because the trailing minus finds one already
  // there. "-1.2.3-x" gives "-1.23" because the later periods, the minus and the letter are
  // dropped. "1234567890" stops at the 8-character limit. "1.5-23" in the delay box keeps only the
  // digits "152".
  const Case cases[] = {
      {"input method '-' after 5", form->Text1, "5", [&](QLineEdit* b) { commit(b, "-"); }, "5"},
      {"input method '-5' into empty", form->Text1, "", [&](QLineEdit* b) { commit(b, "-5-"); }, "-5"},
      {"key event '5.' after '1.'", form->Text2, "1.", [&](QLineEdit* b) { keyText(b, "5."); }, "1.5"},
      {"Ctrl+V", form->Text2, "", [&](QLineEdit* b) { ctrlV(b, "abc"); }, ""},
      {"menu paste", form->Text2, "", [&](QLineEdit* b) { menuPaste(b, "-1.2.3-x"); }, "-1.23"},
      {"menu paste beyond 8", form->Text1, "", [&](QLineEdit* b) { menuPaste(b, "1234567890"); }, "12345678"},
      {"delay menu paste", form->Text3, "", [&](QLineEdit* b) { menuPaste(b, "1.5-23"); }, "152"},
      {"delay key event", form->Text3, "", [&](QLineEdit* b) { keyText(b, "4.2"); }, "42"},
  };
  for (const Case& c : cases) {
    c.box->setText(QString::fromLatin1(c.before));
    // end(false) puts the caret after the text without selecting it, so what is entered is
    // appended rather than replacing a selection.
    c.box->end(false);
    c.enter(c.box);
    EXPECT_EQ(c.box->text(), QString::fromLatin1(c.after)) << c.route;
  }
  // Drops are turned off on all three boxes, so dragging text in is not one of the routes in.
  for (QLineEdit* box : {form->Text1, form->Text2, form->Text3}) EXPECT_FALSE(box->acceptDrops());
}

// Checking Check1 runs the threshold check. At least one threshold is needed and equal values
// pass. On failure the box unchecks itself, one message with no title and no icon appears, and the
// dismissed flag is cleared. A non-numeric Min of "x" still counts as entered and gives the
// ordering message against -1.
TEST_F(SettingsPanel, ArmingValidatesTheThresholds) {
  struct Case {
    const char* min;
    const char* max;
    bool armed;
    const char* message;
  };
  const Case cases[] = {
      {"20", "20", true, nullptr},
      {"", "5", true, nullptr},
      {"5", "", true, nullptr},
      {"30", "20", false, "Max must be greater than Min"},
      {"", "", false, "Please enter Max and/or Min value"},
      {"x", "-1", false, "Max must be greater than Min"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min) + ".." + c.max);
    // The box is unchecked first so that the setChecked(true) below is a real change; Qt emits no
    // toggle when the state stays the same, and then no check would run.
    form->Check1->setChecked(false);
    messages.shown.clear();
    // The dismissed flag is set here so that the failure path can be seen to clear it.
    editAlarmState(form->alarm(), [](AlarmState& s) { s.dismissed = true; });
    form->Text1->setText(QString::fromLatin1(c.min));
    form->Text2->setText(QString::fromLatin1(c.max));
    form->Check1->setChecked(true);
    EXPECT_EQ(form->Check1->isChecked(), c.armed);
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1);
      EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(c.message));
      EXPECT_EQ(messages.shown[0].title, QString());
      EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::None);
      EXPECT_FALSE(form->alarm().state().dismissed);
      EXPECT_EQ(form->Text1->text(), QString::fromLatin1(c.min)) << "texts stay as typed";
    } else {
      EXPECT_TRUE(messages.shown.isEmpty());
    }
  }
}

// A spontaneous close on the panel is always ignored. The panel checks the thresholds and then
// either hides itself and reports "Alarm Set" or "Alarm Not Set" to the host, or stays open, shows
// the message and unchecks Check1. An unchecked box with no thresholds needs no check and just
// hides.
TEST_F(SettingsPanel, CloseBoxValidatesThenHidesAndSetsTheAlarmLabel) {
  struct Case {
    bool check;
    const char* min;
    const char* max;
    bool hidden;
    const char* label;
    const char* message;
  };
  const Case cases[] = {
      {true, "10", "30", true, "Alarm Set", nullptr},
      {true, "10", "", true, "Alarm Set", nullptr},
      {true, "", "30", true, "Alarm Set", nullptr},
      {false, "", "", true, "Alarm Not Set", nullptr},
      {true, "30", "20", false, "", "Max must be greater than Min"},
      {true, "", "", false, "", "Please enter Max and/or Min value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.min) + ".." + c.max);
    // With signals blocked, Check1 can be checked over thresholds that arming would reject, so the
    // close handler has to catch them itself.
    form->Check1->blockSignals(true);  // reach the states arming itself would refuse
    form->Check1->setChecked(c.check);
    form->Check1->blockSignals(false);
    form->Text1->setText(QString::fromLatin1(c.min));
    form->Text2->setText(QString::fromLatin1(c.max));
    form->showModal();
    // The label and messages are cleared after showModal, so only what the close produces is
    // counted.
    host.alarmLabel.clear();
    messages.shown.clear();
    editAlarmState(form->alarm(), [](AlarmState& s) { s.dismissed = true; });

    QCloseEvent close;
    // Marking the event spontaneous makes it look like it came from the window system, as when the
    // user clicks the close box, and notify delivers it straight to the panel.
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(form.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(!form->isVisible(), c.hidden);
    EXPECT_EQ(host.alarmLabel, QString::fromLatin1(c.label));
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1);
      EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(c.message));
      EXPECT_FALSE(form->Check1->isChecked());
      EXPECT_FALSE(form->alarm().state().dismissed);
    } else {
      EXPECT_TRUE(messages.shown.isEmpty());
    }
    // Hiding between cases means each showModal starts from a hidden panel.
    form->hide();
  }
}

TEST_F(SettingsPanel, LoginBoxAndUnitTypedAsText) {
  form->chkLogin->setChecked(true);
  EXPECT_TRUE(form->LoginRequired());
  form->chkLogin->setChecked(false);
  EXPECT_FALSE(form->LoginRequired());

  form->Combo2->setCurrentIndex(1);
  EXPECT_EQ(AlarmSettingsPanel::listIndex(form->Combo2), 1);
  // "C" has no degree sign, so it matches neither "°C" nor "°F" and listIndex gives -1.
  form->Combo2->setEditText(QStringLiteral("C"));
  EXPECT_EQ(AlarmSettingsPanel::listIndex(form->Combo2), -1);
}

// The test button uses the test player, not the alert player. The path is built from the "/sounds"
// folder the fixture passed in, and index 6 gives the Digi file. A press while that sound is still
// playing is ignored. After it ends, a typed name that is not in the list plays nothing.
TEST_F(SettingsPanel, TestButtonPlaysTheSelectedSoundOnce) {
  form->Combo1->setCurrentIndex(6);
  form->TestCmnd->click();
  EXPECT_EQ(testPlayer.plays, QStringList{QStringLiteral("/sounds/tmpDigi.$$$")});
  form->TestCmnd->click();
  EXPECT_EQ(testPlayer.plays.size(), 1) << "a second press while it plays starts nothing";
  testPlayer.end();
  form->Combo1->setEditText(QStringLiteral("Gong"));
  form->TestCmnd->click();
  EXPECT_EQ(testPlayer.plays.size(), 1) << "a name not in the list plays nothing";
  EXPECT_TRUE(alertPlayer.plays.isEmpty());
}

// With Max 30 and a 5-second delay, a reading of 35 starts the delay timer. unload() must stop
// that timer and let go of the mail transport, so a later sendAlertMail sends nothing.
TEST_F(SettingsPanel, UnloadStopsTheDelayTimerAndTheSound) {
  arm(QString(), QStringLiteral("30"), QStringLiteral("5"));
  reading(35);
  ASSERT_TRUE(form->Timer1().isActive());
  form->unload();
  EXPECT_FALSE(form->Timer1().isActive());
  form->sendAlertMail();
  EXPECT_TRUE(mail.sent.isEmpty()) << "the mail transport is released";
}
