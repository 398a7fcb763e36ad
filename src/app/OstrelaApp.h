#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "app/AlarmHost.h"
#include "app/MainPanelHost.h"
#include "app/MonitorHost.h"
#include "chart/ChartHost.h"
#include "chart/ChartModel.h"
#include "chart/ChartWindow.h"
#include "http/HttpSettings.h"
#include "monitor/Reading.h"
#include "reference/AboutWindow.h"
#include "reference/PresetHost.h"
#include "remote/RemoteModule.h"
#include "sensor/TemperatureSource.h"
#include "shared/AppPaths.h"
#include "shared/ProgramState.h"

class Clock;
class UserMessages;
class SoundPlayer;
class MailTransport;
class Publisher;
class ObservingPublisher;
class HttpFace;
struct PublishedReading;
class MainPanel;
class MonitoringSettingsPanel;
class AlarmSettingsPanel;
class UsefulTemperaturesWindow;
class MonitorCycle;
class SensorMonitor;
class RemoteLink;
class TaskBarWindow;

// Everything the program touches outside itself; tests hand in fakes.
struct Services {
  UserMessages& messages;
  Clock& clock;
  AppPaths paths;
  SensorSources ports;
  SoundPlayer& alertPlayer;
  SoundPlayer& testPlayer;
  MailTransport* mail = nullptr;
  std::chrono::milliseconds conversionWait{1000};  // the sensor's conversion time
  UrlOpener openUrl = desktopUrlOpener();          // mailto: from the About window
  Publisher* publisher = nullptr;                  // readings to an MQTT broker; none: not published
  quint16 remotePort = 100;                        // remote monitoring, both ends
  // How long e-mails still on their way may hold the program's end.
  std::chrono::milliseconds mailFinishBound{20000};
  QStringList portDescriptions{};  // what Com1..Com3 read, for their tool tips
  QStringList portModels{};        // the kind of thermometer Com1..Com3 read, for dashboards
  // Makes the chart window when it is first needed; empty: no chart.
  ChartFactory chart{};
  // Remote monitoring's server and client; empty: not available.
  RemoteFactory remote{};
  // Serving the readings over HTTP; none: not served.
  HttpFace* http = nullptr;
  HttpSettings httpSettings{};
  QStringList portSources{};  // what Com1..Com3 read, as given, for the HTTP face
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

  // The whole start-up sequence; the main panel is shown afterwards.
  void start();
  // The program's own start: the main panel made and loaded, ready to show;
  // the hidden panels follow once it has been painted (or as soon as
  // anything asks for them).
  void startMainPanel();
  // The rest of the start-up sequence; does nothing the second time.
  void finishStart();
  bool startFinished() const { return started_; }

  ProgramState state;
  MainPanel& mainPanel() { return *main_; }
  MonitoringSettingsPanel& monitoringSettings();
  AlarmSettingsPanel& alarmSettings();
  // The monitoring core, made with the settings panel.
  MonitorCycle& monitor();
  UsefulTemperaturesWindow* usefulTemperatures() { return usefulTemperatures_.get(); }  // null while unloaded
  AboutWindow* aboutWindow() { return aboutWindow_.get(); }  // null until opened, and after closing
  // The chart window, loaded on first use; null before, and when it cannot be.
  ChartWindow* chart() { return chart_.get(); }
  ChartWindow* loadChart();
  // The task-bar window, loaded on first use.
  TaskBarWindow& taskBar();
  bool taskBarLoaded() const { return taskBar_ != nullptr; }
  // Whether minimising while monitoring shows the reading in a task-bar
  // window of its own, or (where the platform cannot) in the panel's title.
  static bool platformHasTaskBarWindow();
  void setTaskBarWindow(bool separate) { taskBarWindow_ = separate; }
  QString chartsDir() const;

  // MainPanelHost
  void showPresets() override;
  void showMonitoringSettings() override;
  void showChart() override;
  void showAbout() override;
  void deselectPreset() override;
  void hidePresets() override;
  void mainPanelResized(bool minimised) override;
  void unloadPanels() override;
  bool closeWaitsForAlert() override;

  // What the main panel shows, for the chart.
  QString mainFromText() const;
  QString mainToText() const;
  bool mainFahrenheitInput() const;
  QString mainDecimalsText() const;

  // AlarmHost
  std::optional<Reading> shownReading() const override;
  QString thermometerTitle() const override;
  void setAlarmLabel(const QString& text) override;
  void unloadProgram() override;  // presses the main panel's closeProgram

  // MonitorHost
  void setTitleLabel(const QString& text) override;
  void setChartTitle(const QString& title) override;

  // What the panels show of the monitor.
  void showStatus(const QString& status);
  void showReading(const Reading& reading);
  void addChartPoint(const std::optional<Reading>& reading = std::nullopt);
  void showTaskBarCaption(const QString& caption);
  Reading converterShows() const;
  void notify(const QString& title, const QString& text);

  // PresetHost
  void setMainFromText(const QString& text) override;
  void pressFarCmnd() override;
  void pressCelCmnd() override;

 signals:
  // The unload sequence has run and the e-mails on their way have left (or
  // their time is up); the program should end.
  void finished();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void writeSoundFiles();
  void makeChartsDir();
  void loadUsefulTemperatures();
  static void hideEveryWindow();
  void restoreFromTaskBar();
  QString taskBarCaption() const;
  // The converter's unit and decimal places are the monitoring's too.
  void converterChoiceEdited();
  // The HTTP face takes each reading published, with the thermometer as the panels describe it now.
  void serveOverHttp(const PublishedReading* reading);

  Services services_;
  std::unique_ptr<MainPanel> main_;
  std::unique_ptr<AlarmSettingsPanel> alarmSettings_;
  std::unique_ptr<SensorMonitor> monitor_;
  MonitorCycle* cycle_ = nullptr;                     // the monitor's
  std::unique_ptr<ObservingPublisher> httpObserver_;  // before MQTT, with --http
  std::unique_ptr<MonitoringSettingsPanel> monitoringSettings_;
  std::unique_ptr<UsefulTemperaturesWindow> usefulTemperatures_;
  std::unique_ptr<AboutWindow> aboutWindow_;
  class ChartLink;
  std::unique_ptr<ChartLink> chartLink_;
  std::unique_ptr<ChartWindow> chart_;
  bool chartTried_ = false;
  std::optional<QString> chartTitle_;  // set before the chart was loaded
  std::unique_ptr<TaskBarWindow> taskBar_;
  bool started_ = false;
  bool unloaded_ = false;
  bool taskBarWindow_ = platformHasTaskBarWindow();
};
