#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "monitor/AlarmRules.h"

class AlarmForm;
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
struct ProgramState;

// The Alarm Settings panel: a view that edits the alarm's settings, handing
// every change to the alarm's rules as values, and the alert box they drive.
class Form4 : public QWidget {
  Q_OBJECT
 public:
  Form4(ProgramState& state, UserMessages& messages, AlarmHost& host, const Clock& clock,
        SoundPlayer& alertPlayer, SoundPlayer& testPlayer, MailTransport* mail, QString soundDir,
        QWidget* parent = nullptr);
  ~Form4() override;

  // Once at start-up, hidden. A null mail transport makes every send fail silently.
  void load();
  // Opens the panel application-modal without blocking the caller.
  void showModal();
  // At program end: releases the mail transport, stops the delay timer, unloads the alert box.
  void unload();

  // The hidden buttons.
  void CmndVal();      // evaluate the thresholds
  void CmdSendMail();  // send the pending alert e-mail

  // Visible buttons and boxes, pressed by code or by the user.
  void TestCmnd_Click();
  void Check1_Click();
  void chkLogin_Click();
  // The window's close box: validates, then hides when the settings are acceptable.
  void closeBoxClicked();

  // Selected list index as the alarm logic sees it: -1 when text was typed instead.
  static int listIndex(const QComboBox* combo);

  AlarmForm* alarmForm() const { return alarmForm_.get(); }
  AlarmRules& alarm() { return machine_; }
  const AlarmSettings& settings() const { return machine_.settings(); }
  QTimer& Timer1() { return machine_.delayTimer(); }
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

 signals:
  // The alert box came up, or went away again.
  void alertShown();
  void alertHidden();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The controls' values, handed to the rules at every change.
  void settingsEdited();
  void mailSettingsEdited();
  // The alert box follows what the rules announce.
  void followRules();
  void showAlert();
  void hideAlert();
  bool soundPlaying() const;
  void startSound();
  void stopSound();
  void exitAfterAlert();

  void buildControls();
  void hideWithLabel(const QString& label);
  void showMessage(const QString& text);
  std::optional<QString> chosenAlarmSound() const;

  ProgramState& state_;
  UserMessages& messages_;
  AlarmHost& host_;
  const Clock& clock_;
  SoundPlayer& testPlayer_;
  MailTransport* mail_;
  QString soundDir_;
  AlarmRules machine_;
  std::unique_ptr<AlarmForm> alarmForm_;
  bool loginRequired_ = false;
  bool unloaded_ = false;
};
