#pragma once

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "monitor/RemoteLink.h"
#include "sensor/TemperatureSource.h"

struct ProgramState;
class UserMessages;
class MonitorHost;
class MonitorCycle;
class SensorReader;
class AlarmSettingsPanel;
class Clock;

// The Vovovizing Settings panel: a view that edits the monitoring settings,
// hands them to the monitoring cycle, and starts the chosen mode on closing.
// It keeps the remote connections the modes open.
class MonitoringSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  MonitoringSettingsPanel(ProgramState& state, UserMessages& messages, MonitorHost& host, Clock& clock,
                          AlarmSettingsPanel& alarmSettings, MonitorCycle& cycle, RemoteLink& link,
                          QWidget* parent = nullptr);
  ~MonitoringSettingsPanel() override;

  // Load: settings file, port, refresh rate, labels; startDir is the current
  // directory at this moment.
  void load(const QString& startDir);
  // Program end: the settings are applied once more, then the port is closed.
  void unload();

  // Names what each port choice reads (its device) in the choice's tool tip.
  void describePorts(const QStringList& devices);

  void SetRefreshRate();
  void SetCommPort();
  void AlarmMnuCmnd_Click();
  // What closing the panel does: hides it and starts the chosen mode.
  void applySettings();

  // Stops monitoring; a reading still on the bus is then dropped.
  void stopMonitoring();

  // One tick of the monitoring timer.
  void Timer1_Timer();

  // Log writer procedures.
  void appendReading();
  void RefreshFile();
  void MasterFile();
  QString logFileName() const;

  // The controls' values, handed to the monitoring cycle at every change.
  void settingsEdited();

  // A check box "is 1" only when ticked; the settings file can also grey one (2).
  static bool isTicked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

  // Remote monitoring: the server's sockets, the client's socket and its
  // status timer's tick, all the remote link's.
  RemoteServer& Winsock() { return link_.server(); }
  RemoteClient& tcpClient() { return link_.client(); }
  void setRemotePort(quint16 port) { link_.setPort(port); }
  quint16 remotePort() const { return link_.port(); }
  static constexpr qint64 NoDataAfterMs = RemoteLink::NoDataAfterMs;
  // Every socket closed, the listener too: what opening the panel does.
  void closeRemote() { link_.closeAll(); }
  void WinsockTimer_Timer() { link_.statusTick(); }
  void tcpClient_DataArrival() { link_.takeArrival(); }

  SensorReader& MSComm1();
  bool PortUsed() const;

  QLabel* Label1;
  QLineEdit* TitleTxt;
  QGroupBox* Frame1;
  QCheckBox* Check2;
  QGroupBox* Frame3;
  QRadioButton* option_com1;
  QRadioButton* option_com2;
  QRadioButton* option_com3;
  QGroupBox* Frame4;
  QRadioButton* option_1_sec;
  QRadioButton* option_5_sec;
  QRadioButton* option_30_sec;
  QCheckBox* check_farenheit;
  QGroupBox* Frame2;
  QCheckBox* ChkRemMon;
  QRadioButton* OpServer;
  QRadioButton* OpClient;
  QLineEdit* TxtPCName;
  QLabel* Label2;
  QLabel* Label3;
  QGroupBox* Frame5;
  QCheckBox* Check3;
  QRadioButton* OpNewFile;
  QRadioButton* OpMFile;
  QGroupBox* Frame6;
  QPushButton* AlarmMnuCmnd;
  QLabel* AlarmLbl;
  QTimer& Timer1;        // the monitoring cycle's timer
  QTimer& WinsockTimer;  // the remote link's status timer

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void startMonitoring();
  void setStatus(const QString& status);
  void reportListenFailure();
  QString trimmedTitleAfter(const QString& prefix) const;
  QList<QWidget*> controlsInOrder() const;

  ProgramState& state_;
  UserMessages& messages_;
  MonitorHost& host_;
  Clock& clock_;
  AlarmSettingsPanel& alarmSettings_;
  MonitorCycle& cycle_;
  RemoteLink& link_;
  QList<QWidget*> controls_;
  bool unloading_ = false;
};
