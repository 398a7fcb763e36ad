#include "service/HeadlessService.h"

#include <QLineEdit>
#include <QSysInfo>
#include <QUrl>

#include "app/AlarmForm.h"
#include "app/Form4.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "publish/MqttSetup.h"
#include "sensor/SensorFactories.h"
#include "service/Headless.h"
#include "service/ServiceApply.h"
#include "service/Systemd.h"
#include "app/Form3.h"
#include "vovoviz/RemoteClient.h"
#include "vovoviz/RemoteServer.h"

namespace {

void note(const QString& line) { journal::writeLine(stderr, line); }

// Everything the panels touch outside themselves, for a program without a
// screen or a sound device.
Services headlessServices(UserMessages& messages, Clock& clock, SensorSources ports, SoundPlayer& alert,
                          SoundPlayer& test, MailTransport& mail, Publisher& publisher, quint16 remotePort) {
  Services services{messages, clock, AppPaths::system(), std::move(ports), alert, test, &mail};
  services.publisher = &publisher;
  services.remotePort = remotePort;
  services.openUrl = [](const QUrl&) { return false; };
  return services;
}

}  // namespace

HeadlessService::HeadlessService(const HeadlessOptions& options, QString configFile, bool configMustExist,
                                 const ServiceConfig& config, QObject* parent)
    : QObject(parent),
      configFile_(std::move(configFile)),
      mqttOption_(options.mqttOption),
      configMustExist_(configMustExist),
      config_(config),
      modules_(ModuleLoader::programDirectory(), [](const QString& text) { note(text); }),
      mail_(modules_),
      source_(*sourceFactory(config.source)),
      observer_([this](const PublishedReading& r) { onReading(r); }) {
  Services services = headlessServices(messages_, clock_, source_.factory(), alertPlayer_, testPlayer_, mail_,
                                       observer_, options.remotePort);
  services.remote = moduleRemoteFactory(modules_);
  // Every port choice reads the one source; dashboards are told its kind.
  const QString source = config.source.trimmed();
  const bool simulated = source.startsWith(QLatin1String("simulated"));
  const PortDevices devices{{1, source}, {2, source}, {3, source}};
  services.portDescriptions = portDescriptions(simulated, source.isEmpty() ? PortDevices{} : devices);
  services.portModels = portModels(simulated, source.isEmpty() ? PortDevices{} : devices);
  app_ = std::make_unique<OstrelaApp>(std::move(services));
  connect(app_.get(), &OstrelaApp::finished, this, &HeadlessService::finished, Qt::QueuedConnection);

  connect(&mail_, &MailTransport::finished, this, [](bool ok, const QString& host, const QString& error) {
    note(ok ? QStringLiteral("e-mail sent via %1").arg(host)
            : QStringLiteral("e-mail failed: %1").arg(error));
  });
  // The remote client does not tell of its connection: a look each second. (The
  // publisher says itself when the broker goes and comes back.)
  connections_.setInterval(1000);
  connect(&connections_, &QTimer::timeout, this, &HeadlessService::watchConnections);
  startPublisher();

  bool stall = false;
  const int after = qEnvironmentVariableIntValue("OSTRELA_TEST_STALL_AFTER", &stall);
  if (stall) stallAfter_ = after;
}

HeadlessService::~HeadlessService() = default;

void HeadlessService::start() {
  app_->start();
  Form3& settings = app_->form3();
  connect(&settings.Winsock(), &RemoteServer::accepted, this,
          [](int index) { note(QStringLiteral("remote client %1 connected").arg(index)); });
  connect(&settings.Winsock(), &RemoteServer::dropped, this,
          [](int index) { note(QStringLiteral("remote client %1 dropped").arg(index)); });
  connect(&app_->form4(), &Form4::alertShown, this, [this] { onAlert(true); });
  connect(&app_->form4(), &Form4::alertHidden, this, [this] { onAlert(false); });

  applyServiceConfig(*app_, config_);
  connections_.start();
  systemd::ready();
  note(QStringLiteral("monitoring started (%1)").arg(configFile_));
}

void HeadlessService::stop() {
  if (stopping_) return;
  stopping_ = true;
  systemd::stopping();
  note(QStringLiteral("stopping"));
  // As the close box: during an alert the program ends after the sound block.
  app_->mainPanel().requestClose();
}

void HeadlessService::reload() {
  if (stopping_) return;
  const ServiceConfigReading reading = readServiceConfig(configFile_, configMustExist_);
  if (!reading.problems.isEmpty()) {
    for (const QString& p : reading.problems) note(p);
    note(QStringLiteral("configuration not reloaded; the running one stays"));
    return;
  }
  ServiceConfig next = reading.config;
  if (next.source != config_.source) {
    // The port is closed now and opened on the new source by the next reading.
    source_.set(*sourceFactory(next.source));
    app_->form3().SetCommPort();
  }
  if (next.mqtt != config_.mqtt) startPublisher();
  // Panels are opened and closed only for a change of theirs: opening them
  // ends an alert in force, as on the desktop.
  ServiceConfig panels = next;
  panels.source = config_.source;
  panels.mqtt = config_.mqtt;
  if (!(panels == config_)) applyServiceConfig(*app_, next);
  config_ = next;
  note(QStringLiteral("configuration reloaded"));
}

void HeadlessService::startPublisher() {
  observer_.setNext(nullptr);
  mqtt_.reset();  // says "offline" to the old broker
  QStringList notes;
  if (const auto setup = mqttSetup(configFile_, mqttOption_, &notes))
    mqtt_ = std::make_unique<LazyPublisher>(modules_, *setup, QSysInfo::machineHostName());
  for (const QString& n : notes) note(QStringLiteral("MQTT: ") + n);
  observer_.setNext(mqtt_.get());
}

void HeadlessService::onReading(const PublishedReading& reading) {
  journal::writeLine(stdout, journal::readingLine(reading));
  systemd::watchdog();
  if (stallAfter_ >= 0 && ++readings_ >= stallAfter_) app_->form3().stopMonitoring();
}

void HeadlessService::onAlert(bool shown) {
  if (shown == alertShown_) return;
  alertShown_ = shown;
  if (shown) {
    const AlarmForm* box = app_->form4().alarmForm();
    note(QStringLiteral("alarm raised: ") + (box ? box->Text1->text() : QString()));
  } else {
    note(QStringLiteral("alarm cleared"));
  }
}

void HeadlessService::watchConnections() {
  const bool server = app_->form3().tcpClient().state() == QAbstractSocket::ConnectedState;
  if (server != serverConnected_) {
    serverConnected_ = server;
    note(server ? QStringLiteral("connected to server %1").arg(config_.remoteHost)
                : QStringLiteral("server connection closed"));
  }
}
