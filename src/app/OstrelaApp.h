#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

#include "alarm/AlarmHost.h"
#include "app/MainPanelHost.h"
#include "reference/Form2.h"
#include "reference/PresetHost.h"
#include "sensor/ModemLines.h"
#include "shared/AppPaths.h"
#include "shared/ProgramState.h"
#include "vovoviz/MonitorHost.h"

class Clock;
class UserMessages;
class SoundPlayer;
class MailTransport;
class frmtemperature;
class Form3;
class Form4;
class Form1;

// Everything the program touches outside itself; tests hand in fakes.
struct Services {
  UserMessages& messages;
  Clock& clock;
  AppPaths paths;
  ModemLinesFactory ports;
  SoundPlayer& alertPlayer;
  SoundPlayer& testPlayer;
  MailTransport* mail = nullptr;
  std::chrono::milliseconds conversionWait{1000};  // the sensor's conversion time
  UrlOpener openUrl = desktopUrlOpener();          // mailto: from the About window
  QStringList portDescriptions{};                  // what Com1..Com3 read, for their tool tips
  quint16 remotePort = 100;                        // TCP port of remote monitoring
};

// Owns every panel for the whole run, creates them in start-up order and lets
// them reach each other.
class OstrelaApp : public QObject,
                   public MainPanelHost,
                   public AlarmHost,
                   public MonitorHost,
                   public PresetHost {
  Q_OBJECT
 public:
  explicit OstrelaApp(Services services, QObject* parent = nullptr);
  ~OstrelaApp() override;

  // The main panel's load sequence; the main panel is shown afterwards.
  void start();

  ProgramState state;
  frmtemperature& mainPanel() { return *main_; }
  Form3& form3() { return *form3_; }
  Form4& form4() { return *form4_; }
  Form1* form1() { return form1_.get(); }  // null while unloaded
  Form2* form2() { return form2_.get(); }  // null until opened, and after closing
  QString chartsDir() const;

  // MainPanelHost
  void showPresets() override;
  void showVovovizingSettings() override;
  void showChart() override;
  void showAbout() override;
  void deselectPreset() override;
  void unloadProgram() override;

  // AlarmHost
  QString mainFromText() const override;
  QString mainToText() const override;
  bool mainFahrenheitInput() const override;
  QString thermometerTitle() const override;
  void setAlarmLabel(const QString& text) override;

  // MonitorHost
  QString mainDecimalsText() const override;
  void showReading(const QString& text) override;
  void setStatus(const QString& text) override;
  void setTitleLabel(const QString& text) override;
  void addChartPoint() override;
  void updateTaskBarCaption() override;

  // PresetHost
  void setMainFromText(const QString& text) override;
  void pressFarCmnd() override;
  void pressCelCmnd() override;

 signals:
  // The unload sequence has run; the program should end.
  void finished();

 private:
  void writeSoundFiles();
  void makeChartsDir();
  void loadForm1();

  Services services_;
  std::unique_ptr<frmtemperature> main_;
  std::unique_ptr<Form4> form4_;
  std::unique_ptr<Form3> form3_;
  std::unique_ptr<Form1> form1_;
  std::unique_ptr<Form2> form2_;
  bool unloaded_ = false;
};
