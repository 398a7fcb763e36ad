#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "alarm/AlarmStateMachine.h"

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

// The Alarm Settings panel. Its controls are the alarm settings, read live by
// the alarm logic, the alert box, the e-mail sender and the log writer. It owns
// the alarm logic (with its one-second delay timer) and the alert box.
class Form4 : public QWidget, private AlarmInputs, private AlarmActions {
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
  void CmdSendMail();  // send MailBody as an alert e-mail
  void BuildMailBody();
  void SendMail();

  // Visible buttons and boxes, pressed by code or by the user.
  void TestCmnd_Click();
  void Check1_Click();
  void chkLogin_Click();
  // The window's close box: validates, then hides when the settings are acceptable.
  void closeBoxClicked();

  // Selected list index as the alarm logic sees it: -1 when text was typed instead.
  static int listIndex(const QComboBox* combo);

  AlarmForm* alarmForm() const { return alarmForm_.get(); }
  AlarmStateMachine& alarm() { return machine_; }
  QTimer& Timer1() { return machine_.Timer1(); }
  bool LoginRequired() const { return loginRequired_; }
  const QString& mailSubject() const { return mailSubject_; }
  const QString& mailMessage() const { return mailMessage_; }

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

 private:
  // AlarmInputs
  bool armed() const override;
  QString minText() const override;
  QString maxText() const override;
  int unitIndex() const override;
  QString delayText() const override;
  bool emailEnabled() const override;
  QString mainFromText() const override;
  QString mainToText() const override;
  bool mainFahrenheitInput() const override;
  QString thermometerTitle() const override;
  // AlarmActions
  void setAlertText(const QString& text) override;
  void setAlertStamp(const QString& stamp) override;
  void setAlertCaption(const QString& caption) override;
  bool showAlert() override;
  void hideAlert() override;
  void makeAlertNormal() override;
  void startFlashing() override;
  void stopFlashing() override;
  bool soundPlaying() const override;
  void pressCmndPlay() override;
  void sendMail() override;
  void unloadProgram() override;
  void unloadAlertBox() override;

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
  AlarmStateMachine machine_;
  std::unique_ptr<AlarmForm> alarmForm_;
  bool loginRequired_ = false;
  bool unloaded_ = false;
  QString mailSubject_;
  QString mailMessage_;
};
