#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "monitor/AlarmRules.h"

class AlertBox;
class AlarmHost;
class Clock;
class MailTransport;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SoundPlayer;
class UserMessages;

// The Alarm Settings panel: a view that edits the alarm's settings, handing
// every change to the alarm's rules as values, and the alert box they drive.
class AlarmSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  // `alarm` is the rules of the sensor whose alarm this panel sets.
  AlarmSettingsPanel(UserMessages& messages, AlarmHost& host, const Clock& clock, AlarmRules& alarm,
                     SoundPlayer& alertPlayer, SoundPlayer& testPlayer, MailTransport* mail, QString soundDir,
                     QWidget* parent = nullptr);
  ~AlarmSettingsPanel() override;

  // Once at start-up, hidden. A null mail transport makes every send fail silently.
  void load();
  // Opens the panel application-modal without blocking the caller.
  void showModal();
  // At program end: releases the mail transport, stops the delay timer, unloads the alert box.
  void unload();

  // The hidden buttons.
  void evaluateThresholds();  // evaluate the thresholds
  void sendAlertMail();       // send the pending alert e-mail

  // Visible buttons and boxes, pressed by code or by the user.
  void TestCmnd_Click();
  void Check1_Click();
  void chkLogin_Click();
  // The window's close box: validates, then hides when the settings are acceptable.
  void closeBoxClicked();

  // Selected list index as the alarm logic sees it: -1 when text was typed instead.
  static int listIndex(const QComboBox* combo);

  AlertBox* alarmForm() const { return alarmForm_.get(); }
  AlarmRules& alarm() { return alarm_; }
  const AlarmSettings& settings() const { return alarm_.settings(); }
  QTimer& Timer1() { return alarm_.delayTimer(); }
  // Switches the alarm off, as unticking its box does.
  void disarm();
  bool LoginRequired() const { return loginRequired_; }

  QGroupBox* Frame1;
  QLabel* Label1;
  QLineEdit* Text1;
  QLabel* Label2;
  QLineEdit* Text2;
  QComboBox* Combo2;
  QCheckBox* Check1;

  QGroupBox* Frame2;
  QLabel* Label3;
  QLineEdit* Text3;
  QLabel* Label5;
  QLabel* Label6;
  QComboBox* Combo1;
  QPushButton* TestCmnd;

  QGroupBox* Frame3;
  QLabel* Label4;
  QLineEdit* txtServer;
  QLabel* Label8;
  QLineEdit* txtFrom;
  QLabel* Label7;
  QLineEdit* txtTo;
  QCheckBox* chkEmailEnable;
  QCheckBox* chkLogin;
  QLabel* Label9;
  QLineEdit* txtUserName;
  QLabel* Label10;
  QLineEdit* txtPassword;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The controls' values, handed to the rules at every change.
  void settingsEdited();
  void mailSettingsEdited();
  void exitAfterAlert();

  void buildControls();
  void hideWithLabel(const QString& label);
  void showMessage(const QString& text);
  std::optional<QString> chosenAlarmSound() const;

  UserMessages& messages_;
  AlarmHost& host_;
  const Clock& clock_;
  SoundPlayer& testPlayer_;
  MailTransport* mail_;
  QString soundDir_;
  AlarmRules& alarm_;
  std::unique_ptr<AlertBox> alarmForm_;
  bool loginRequired_ = false;
  bool unloaded_ = false;
};
