/*
 * Builds the alarm settings window and keeps an AlarmRules object fed with its values. Every edit
 * of the thresholds, delay, unit, sound, arm box or mail-enable box rebuilds AlarmSettings, and
 * every mail-field edit rebuilds MailSettings for the rules' mailer. The panel owns the AlertBox,
 * which asks it for the chosen sound at play time. load must run once before use, and unload tears
 * down once. The close box never closes the window: closeBoxClicked validates the thresholds and
 * only hides it. While the panel is shown, the rules hold their alerts.
 */
#include "app/AlarmSettingsPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "alarm/KeyFilters.h"
#include "alarm/SoundBlocks.h"
#include "alarm/SoundPlayer.h"
#include "alarm/SoundTable.h"
#include "app/AlarmHost.h"
#include "app/AlertBox.h"
#include "mail/MailTransport.h"
#include "shared/Clock.h"
#include "shared/FilteredLineEdit.h"
#include "shared/PlainText.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"
#include "shared/UserMessages.h"
#include "shared/WindowKeys.h"

namespace {

// Returns the same pointer with its own type, so creating, naming and assigning a widget fit in
// one expression.
template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A text box is announced by its label and described by its tool tip. A box
// with a key filter lets in only what the filter passes, however it arrives.
QLineEdit* textBox(QWidget* parent, const char* name, QLabel* label, const QString& tip, int maxLength = 0,
                   FilteredLineEdit::KeyFilter filter = {}) {
  QLineEdit* box;
  // An empty filter gives a plain QLineEdit with no key filtering.
  if (filter) {
    auto* filtered = new FilteredLineEdit(parent);
    filtered->setKeyFilter(std::move(filter));
    box = named(filtered, name);
  } else {
    box = named(new QLineEdit(parent), name);
  }
  box->setToolTip(tip);
  box->setAccessibleDescription(tip);
  QString caption = label->text();
  // The trailing colon is dropped from the accessible name, so "Min Temp:" becomes "Min Temp".
  if (caption.endsWith(u':')) caption.chop(1);
  box->setAccessibleName(caption);
  // The buddy link lets the label hand focus to this box.
  label->setBuddy(box);
  // A maxLength of 0 keeps QLineEdit's own default limit.
  if (maxLength > 0) box->setMaxLength(maxLength);
  return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const QString& tip,
                    const QString& accessibleName) {
  auto* box = named(new QCheckBox(caption, parent), name);
  box->setToolTip(tip);
  box->setAccessibleName(accessibleName);
  box->setAccessibleDescription(tip);
  return box;
}

QComboBox* comboBox(QWidget* parent, const char* name, const QString& tip, const QString& accessibleName) {
  auto* combo = named(new QComboBox(parent), name);
  // A drop-down list whose text can also be typed; typing never adds items.
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setToolTip(tip);
  combo->setAccessibleName(accessibleName);
  combo->setAccessibleDescription(tip);
  return combo;
}

}  // namespace

AlarmSettingsPanel::AlarmSettingsPanel(UserMessages& messages, AlarmHost& host, const Clock& clock,
                                       AlarmRules& alarm, SoundPlayer& alertPlayer, SoundPlayer& testPlayer,
                                       MailTransport* mail, QString soundDir, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      host_(host),
      clock_(clock),
      testPlayer_(testPlayer),
      mail_(mail),
      soundDir_(std::move(soundDir)),
      alarm_(alarm) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Ostrela Alarm"));
  // Only a title bar and a close button are requested for the window frame.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  buildControls();
  showLabelsAsPlainText(this);
  // Escape goes through the same validation as the close box, so an invalid setting keeps the
  // panel open.
  closeOnEscape(*this, [this] { closeBoxClicked(); });
  // The alert box reads the sound through chosenAlarmSound each time it plays, and reports each
  // ended sound block to the rules.
  alarmForm_ = std::make_unique<AlertBox>(
      clock_, alarm_, alertPlayer, [this] { return chosenAlarmSound(); },
      [this] { alarm_.soundBlockEnded(); });
  // When the rules emit exitDue, exitAfterAlert ends the whole program.
  connect(&alarm_, &AlarmRules::exitDue, this, &AlarmSettingsPanel::exitAfterAlert);
}

AlarmSettingsPanel::~AlarmSettingsPanel() = default;

void AlarmSettingsPanel::buildControls() {
  Frame1 = named(new QGroupBox(QStringLiteral("Set Thresholds"), this), "Frame1");
  Label1 = named(new QLabel(QStringLiteral("Min Temp:"), Frame1), "Label1");
  // Thresholds are capped at 8 characters. Typed keys go through thresholdAccepts with the box's
  // current text.
  Text1 = textBox(Frame1, "Text1", Label1,
                  QStringLiteral("Alert if monitored temperature falls below this value"), 8,
                  [](const QString& text, QChar key) { return keyrules::thresholdAccepts(text, key); });
  Label2 = named(new QLabel(QStringLiteral("Max Temp:"), Frame1), "Label2");
  Text2 = textBox(Frame1, "Text2", Label2,
                  QStringLiteral("Alert if monitored temperature rises above this value"), 8,
                  [](const QString& text, QChar key) { return keyrules::thresholdAccepts(text, key); });
  Combo2 = comboBox(Frame1, "Combo2", QStringLiteral("Min/Max Temp in Fahrenheit or Celcius"),
                    QStringLiteral("Threshold unit"));
  Check1 = checkBox(Frame1, "Check1", QStringLiteral("Enable"),
                    QStringLiteral("Activate Alert on exceeding Min or Max Temp threshold"),
                    QStringLiteral("Enable alarm"));
  auto* grid1 = new QGridLayout(Frame1);
  grid1->addWidget(Label1, 0, 0);
  grid1->addWidget(Text1, 0, 1);
  grid1->addWidget(Label2, 1, 0);
  grid1->addWidget(Text2, 1, 1);
  grid1->addWidget(Combo2, 0, 2);
  grid1->addWidget(Check1, 1, 2);

  Frame2 = named(new QGroupBox(QStringLiteral("Set Alert Conditions"), this), "Frame2");
  Label3 = named(new QLabel(QStringLiteral("Before sounding alarm, wait for:"), Frame2), "Label3");
  // The delay takes only digits and at most 3 of them, so it ranges from 0 to 999 seconds.
  Text3 = textBox(
      Frame2, "Text3", Label3,
      QStringLiteral("If Min/Max Temperature thresholds are exceeded, time to wait before activating Alert"),
      3, [](const QString&, QChar key) { return keyrules::delayAccepts(key); });
  // This replaces the accessible name textBox built from the long label with a shorter one.
  Text3->setAccessibleName(QStringLiteral("Wait before sounding alarm, seconds"));
  Label5 = named(new QLabel(QStringLiteral("Sec"), Frame2), "Label5");
  Label6 = named(new QLabel(QStringLiteral("Choose alarm sound:"), Frame2), "Label6");
  Combo1 = comboBox(Frame2, "Combo1", QStringLiteral("Select Alarm Sound"), QStringLiteral("Alarm sound"));
  // comboBox takes no label, so the buddy link is made here.
  Label6->setBuddy(Combo1);
  TestCmnd = named(new QPushButton(QStringLiteral("Test"), Frame2), "TestCmnd");
  TestCmnd->setToolTip(QStringLiteral("Play Alarm Sound"));
  TestCmnd->setAccessibleDescription(TestCmnd->toolTip());
  auto* grid2 = new QGridLayout(Frame2);
  grid2->addWidget(Label3, 0, 0);
  grid2->addWidget(Text3, 0, 1);
  grid2->addWidget(Label5, 0, 2);
  grid2->addWidget(Label6, 1, 0);
  grid2->addWidget(Combo1, 1, 1);
  grid2->addWidget(TestCmnd, 1, 2);

  Frame3 = named(new QGroupBox(QStringLiteral("Email Alert"), this), "Frame3");
  Label4 = named(new QLabel(QStringLiteral("SMTP Host Name"), Frame3), "Label4");
  txtServer = textBox(Frame3, "txtServer", Label4,
                      QStringLiteral("Enter SMTP Server name if known, else Ostrela will determine this"));
  Label8 = named(new QLabel(QStringLiteral("From: Email Address"), Frame3), "Label8");
  txtFrom = textBox(Frame3, "txtFrom", Label8,
                    QStringLiteral("Email address of sender. You must enter this for Email Alert to work"));
  Label7 = named(new QLabel(QStringLiteral("To: Email Address"), Frame3), "Label7");
  txtTo =
      textBox(Frame3, "txtTo", Label7,
              QStringLiteral("Email address of recipient. Can have multiple addresses separated by comma"));
  chkEmailEnable =
      checkBox(Frame3, "chkEmailEnable", QStringLiteral("Enable"),
               QStringLiteral("Activate sending of email when thresholds exceed and return to normal"),
               QStringLiteral("Enable email alert"));
  chkLogin = checkBox(Frame3, "chkLogin", QStringLiteral("Requires:"),
                      QStringLiteral("Check this box if your SMTP Server requires Username/Password"),
                      QStringLiteral("SMTP server requires login"));
  Label9 = named(new QLabel(QStringLiteral("Username"), Frame3), "Label9");
  txtUserName =
      textBox(Frame3, "txtUserName", Label9, QStringLiteral("Enter Username for logging into SMTP Server"));
  Label10 = named(new QLabel(QStringLiteral("Password"), Frame3), "Label10");
  txtPassword =
      textBox(Frame3, "txtPassword", Label10, QStringLiteral("Enter Password for logging into SMTP Server"));
  // Shoulder-surfers should not read the mail password off the screen.
  txtPassword->setEchoMode(QLineEdit::Password);
  auto* grid3 = new QGridLayout(Frame3);
  grid3->addWidget(Label4, 0, 0);
  grid3->addWidget(txtServer, 0, 1, 1, 3);
  grid3->addWidget(Label8, 1, 0);
  grid3->addWidget(txtFrom, 1, 1, 1, 3);
  grid3->addWidget(Label7, 2, 0);
  grid3->addWidget(txtTo, 2, 1, 1, 3);
  grid3->addWidget(chkEmailEnable, 3, 0);
  grid3->addWidget(chkLogin, 3, 1);
  grid3->addWidget(Label9, 4, 0);
  grid3->addWidget(txtUserName, 4, 1);
  grid3->addWidget(Label10, 4, 2);
  grid3->addWidget(txtPassword, 4, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame1);
  layout->addWidget(Frame2);
  layout->addWidget(Frame3);

  // The rules hold the settings as values; every edit hands them over at
  // once, before the panel's own checks of the same change.
  for (QLineEdit* box : {Text1, Text2, Text3})
    connect(box, &QLineEdit::textChanged, this, &AlarmSettingsPanel::settingsEdited);
  for (QComboBox* list : {Combo1, Combo2})
    connect(list, &QComboBox::currentTextChanged, this, &AlarmSettingsPanel::settingsEdited);
  for (QCheckBox* box : {Check1, chkEmailEnable})
    connect(box, &QCheckBox::stateChanged, this, &AlarmSettingsPanel::settingsEdited);
  // Runs on every change of the box, by the user or by code.
  connect(Check1, &QCheckBox::stateChanged, this, [this] { Check1_Click(); });
  connect(chkLogin, &QCheckBox::stateChanged, this, [this] { chkLogin_Click(); });
  for (QLineEdit* box : {txtServer, txtFrom, txtTo, txtUserName, txtPassword})
    connect(box, &QLineEdit::textChanged, this, &AlarmSettingsPanel::mailSettingsEdited);
  // Qt calls slots in the order they were connected, so chkLogin_Click has already updated
  // loginRequired_ when mailSettingsEdited reads it.
  connect(chkLogin, &QCheckBox::stateChanged, this, &AlarmSettingsPanel::mailSettingsEdited);
  connect(TestCmnd, &QPushButton::clicked, this, [this] { TestCmnd_Click(); });
}

void AlarmSettingsPanel::load() {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/ALARMSETTINGS")));
  // Filling the lists and boxes below fires settingsEdited for each change, so the rules receive
  // the default values before the second reset.
  alarm_.reset();
  // Clearing the list briefly leaves no item, so that handover sees sound index -1.
  Combo1->clear();
  for (const AlarmSound& sound : sounds::ByListIndex) Combo1->addItem(QString::fromLatin1(sound.name));
  Combo1->setCurrentIndex(0);
  Combo2->clear();
  Combo2->addItems({QStringLiteral("\u00B0C"), QStringLiteral("\u00B0F")});
  // settingsEdited passes on listIndex(Combo2) == 0, so the unit counts as the first entry only
  // while that item is selected. Typed text gives -1 and counts as the other unit.
  Combo2->setCurrentIndex(0);
  Text1->setText(QString());
  Text2->setText(QString());
  // The delay starts at "0", which passes delayAccepts.
  Text3->setText(QStringLiteral("0"));
  alarm_.reset();
  alarmForm_->load();
  // The alert box's Text1 gets a red background, while its other palette colours are kept.
  QPalette red = alarmForm_->Text1->palette();
  red.setColor(QPalette::Base, QColor(255, 0, 0));
  alarmForm_->Text1->setPalette(red);
  alarmForm_->Timer1->stop();
  // The mail server the transport found is the settings' own from now on.
  alarm_.mailer().setTransport(mail_);
  // A server found by the transport is written into txtServer, and its textChanged then feeds
  // mailSettingsEdited, which hands it back to the mailer.
  connect(&alarm_.mailer(), &AlertMailer::serverFound, txtServer, &QLineEdit::setText);
  connect(&alarm_.mailer(), &AlertMailer::notice, this, [this](const QString& title, const QString& text) {
    messages_.notify(title, text, UserMessages::Icon::Information);
  });
  // load leaves the panel hidden; only showModal brings it up.
  hide();
}

void AlarmSettingsPanel::showModal() {
  // Using show() rather than exec() returns to the caller at once, while application modality
  // still blocks the other windows.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void AlarmSettingsPanel::unload() {
  // The flag makes repeat calls do nothing, and it also lets closeEvent accept every close from
  // this point on.
  if (unloaded_) return;
  unloaded_ = true;
  // The mailer drops the transport before mail_ is cleared, so no send can reach it afterwards.
  alarm_.mailer().setTransport(nullptr);
  mail_ = nullptr;
  alarm_.stop();
  alarmForm_->unload();
  // A close() from code is not spontaneous, so closeEvent passes it on to QWidget.
  close();
}

int AlarmSettingsPanel::listIndex(const QComboBox* combo) {
  const int index = combo->currentIndex();
  // Example: the list has "Ready" at index 2. Showing "Ready" gives 2, but typed text such as
  // "Read" gives -1.
  return index >= 0 && combo->itemText(index) == combo->currentText() ? index : -1;
}

void AlarmSettingsPanel::evaluateThresholds() {
  // The current thermometer title is handed to the rules before each evaluation, as it is before
  // each alert mail.
  alarm_.setTitle(host_.thermometerTitle());
  alarm_.evaluate(host_.shownReading());
}

void AlarmSettingsPanel::settingsEdited() {
  // The whole settings value is rebuilt from the current widgets on every edit, not patched field
  // by field.
  alarm_.setSettings(AlarmSettings::fromTexts(Check1->isChecked(), Text1->text(), Text2->text(),
                                              listIndex(Combo2) == 0, Text3->text(),
                                              chkEmailEnable->isChecked(), listIndex(Combo1)));
}

void AlarmSettingsPanel::sendAlertMail() {
  alarm_.setTitle(host_.thermometerTitle());
  alarm_.sendAlertMail();
}

void AlarmSettingsPanel::mailSettingsEdited() {
  MailSettings s;
  s.server = txtServer->text();
  s.from = txtFrom->text();
  s.to = txtTo->text();
  // This uses loginRequired_, which chkLogin_Click keeps equal to the box's checked state.
  s.loginRequired = loginRequired_;
  s.userName = txtUserName->text();
  s.password = txtPassword->text();
  alarm_.mailer().setSettings(s);
}

std::optional<QString> AlarmSettingsPanel::chosenAlarmSound() const {
  const int index = listIndex(Combo1);
  // Typed sound text gives index -1, so no file is returned.
  if (index < 0 || index >= sounds::Count) return std::nullopt;
  return sounds::fileForIndex(soundDir_, index);
}

void AlarmSettingsPanel::TestCmnd_Click() {
  // One test sound at a time.
  if (testPlayer_.isPlaying()) return;
  // The test button matches the shown text against the sound names exactly and case-sensitively. A
  // typed name that equals a listed name therefore plays, even though chosenAlarmSound would
  // refuse it.
  const int index = sounds::indexOfName(Combo1->currentText());
  // Unknown text plays nothing and needs no message.
  if (index < 0) return;
  testPlayer_.play(sounds::fileForIndex(soundDir_, index));
}

void AlarmSettingsPanel::showMessage(const QString& text) {
  messages_.show(QString(), text, UserMessages::Icon::None);
}

void AlarmSettingsPanel::Check1_Click() {
  if (Check1->isChecked()) {
    const Thresholds& limits = settings().limits;
    // Each failed check unchecks the box. setChecked(false) re-enters Check1_Click through
    // stateChanged, and after settingsEdited has run, that inner call only clears the dismissal.
    if (limits.inverted()) {
      Check1->setChecked(false);
      showMessage(QStringLiteral("Max must be greater than Min"));
    }
    if (!limits.any()) {
      Check1->setChecked(false);
      showMessage(QStringLiteral("Please enter Max and/or Min value"));
    }
  }
  // The dismissal is cleared whenever the box ends up unchecked, whether the user did it or one of
  // the checks above.
  if (!Check1->isChecked()) alarm_.clearDismissal();
}

// Disarming goes through the same stateChanged chain as a click: the rules get new settings and
// the dismissal is cleared.
void AlarmSettingsPanel::disarm() { Check1->setChecked(false); }

void AlarmSettingsPanel::chkLogin_Click() { loginRequired_ = chkLogin->isChecked(); }

void AlarmSettingsPanel::hideWithLabel(const QString& label) {
  hide();
  host_.setAlarmLabel(label);
}

void AlarmSettingsPanel::closeBoxClicked() {
  // With the alarm off, closing always succeeds, whatever the thresholds hold.
  if (!Check1->isChecked()) {
    hideWithLabel(QStringLiteral("Alarm Not Set"));
    return;
  }
  const Thresholds& limits = settings().limits;
  // With both thresholds set, only their order is checked. With just one set, the alarm is
  // accepted further down.
  if (limits.minimum && limits.maximum) {
    if (!limits.inverted()) {
      hideWithLabel(QStringLiteral("Alarm Set"));
      return;
    }
    Check1->setChecked(false);
    alarm_.clearDismissal();
    showMessage(QStringLiteral("Max must be greater than Min"));
    return;
  }
  // With no threshold set at all, the alarm is switched off and the panel stays open.
  if (!limits.any()) {
    Check1->setChecked(false);
    alarm_.clearDismissal();
    showMessage(QStringLiteral("Please enter Max and/or Min value"));
    return;
  }
  hideWithLabel(QStringLiteral("Alarm Set"));
}

void AlarmSettingsPanel::closeEvent(QCloseEvent* event) {
  // Closes from code, and every close after unload, pass straight through. Only the user's close
  // box is diverted.
  if (!event->spontaneous() || unloaded_) {
    QWidget::closeEvent(event);
    return;
  }
  // The panel is never closed by its close box, only hidden when the settings pass.
  event->ignore();
  closeBoxClicked();
}

void AlarmSettingsPanel::showEvent(QShowEvent* event) {
  // No other window can come up while the settings panel is open modally.
  alarm_.setAlertsHeld(true);
  QWidget::showEvent(event);
}

void AlarmSettingsPanel::hideEvent(QHideEvent* event) {
  // Minimising sends a hide event of its own; the panel is still up then.
  if (!event->spontaneous()) alarm_.setAlertsHeld(false);
  QWidget::hideEvent(event);
}

void AlarmSettingsPanel::exitAfterAlert() {
  // The alert box is made normal first, then the host unloads the program, and only then is the
  // alert box itself unloaded.
  alarmForm_->MakeNormal();
  host_.unloadProgram();
  alarmForm_->unload();
}
