/*
 * Copies a ServiceConfig into the panels by setting their widgets and calling their handlers in a
 * fixed order. The main panel is set first. The alarm panel is then opened through the settings
 * panel, filled and closed. The settings panel's fields come last, and applySettings runs only
 * after every one of them is set.
 */
#include "service/ServiceApply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/Form4.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "service/ServiceConfig.h"
#include "app/Form3.h"

void applyServiceConfig(OstrelaApp& app, const ServiceConfig& c) {
  frmtemperature& main = app.mainPanel();
  (c.inputFahrenheit ? main.Option1 : main.Option2)->setChecked(true);
  // The index is one below the places, e.g. decimals=2 selects index 1; the edit text shows the
  // number too.
  main.Combo1->setCurrentIndex(c.decimals - 1);
  main.Combo1->setEditText(QString::number(c.decimals));

  app.showVovovizingSettings();
  Form3& settings = app.form3();
  Form4& alarm = app.form4();

  // The alarm panel is opened before its fields are written and closed at closeBoxClicked once all
  // are set.
  settings.AlarmMnuCmnd_Click();
  alarm.Text1->setText(c.min);
  alarm.Text2->setText(c.max);
  alarm.Combo2->setCurrentIndex(c.thresholdsFahrenheit ? 1 : 0);
  alarm.Text3->setText(QString::number(c.delay));
  alarm.txtServer->setText(c.server);
  alarm.txtFrom->setText(c.from);
  alarm.txtTo->setText(c.to);
  alarm.txtUserName->setText(c.userName);
  alarm.txtPassword->setText(c.password);
  // Login is ticked only when a user name is given.
  alarm.chkLogin->setChecked(!c.userName.isEmpty());
  alarm.chkEmailEnable->setChecked(c.mailEnabled);
  alarm.Check1->setChecked(c.alarmEnabled);
  alarm.closeBoxClicked();

  settings.TitleTxt->setText(c.title);
  const bool client = c.remote == ServiceConfig::Remote::Client;
  // Check2 is ticked for Off and Server, and cleared only for Client.
  settings.Check2->setChecked(!client);
  settings.option_com1->setChecked(true);
  settings.SetCommPort();
  (c.rate == 30  ? settings.option_30_sec
   : c.rate == 5 ? settings.option_5_sec
                 : settings.option_1_sec)
      ->setChecked(true);
  // 30 and 5 pick their own buttons; any other rate, 1 included, picks the one-second button
  // before SetRefreshRate reads it.
  settings.SetRefreshRate();
  settings.ChkRemMon->setChecked(c.remote != ServiceConfig::Remote::Off);
  (client ? settings.OpClient : settings.OpServer)->setChecked(true);
  settings.TxtPCName->setText(c.remoteHost);
  settings.Check3->setChecked(c.log != ServiceConfig::Log::Off);
  (c.log == ServiceConfig::Log::Daily ? settings.OpNewFile : settings.OpMFile)->setChecked(true);
  settings.applySettings();
}
