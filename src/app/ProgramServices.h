#pragma once

#include <QStringList>
#include <memory>

#include "app/OstrelaApp.h"
#include "program/CommandLine.h"
#include "program/HttpFace.h"
#include "program/LazyModules.h"
#include "program/ModuleLoader.h"
#include "shared/Clock.h"

class Publisher;

// The program's real outside world, for the windows and the headless face
// alike: the system clock, the sensor ports of the command line, and sound,
// e-mail, MQTT, HTTP and the chart as modules loaded on first use. `messages` shows
// what the user must be told; `report` hears about modules that cannot be
// loaded (empty: standard error).
class ProgramServices {
 public:
  ProgramServices(const Options& options, UserMessages& messages, ModuleLoader::Report report = {},
                  QString moduleDirectory = ModuleLoader::programDirectory());
  ~ProgramServices();

  Services& services() { return services_; }
  ModuleLoader& modules() { return modules_; }
  // What the MQTT set-up wants the user to know (never a password).
  const QStringList& mqttNotes() const { return mqttNotes_; }

 private:
  SystemClock clock_;
  ModuleLoader modules_;
  LazySoundPlayer alertPlayer_;
  LazySoundPlayer testPlayer_;
  LazyMailTransport mail_;
  QStringList mqttNotes_;
  std::unique_ptr<Publisher> publisher_;
  HttpFace http_;  // --http: the module is loaded only then
  Services services_;
};
