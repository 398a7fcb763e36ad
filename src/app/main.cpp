#include <unistd.h>

#include <QApplication>
#include <QDebug>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/OstrelaApp.h"
#include "app/ProgramServices.h"
#include "app/MainPanel.h"
#include "program/CommandLine.h"
#include "program/Signals.h"
#include "shared/OpenFileLimit.h"
#include "shared/StartAhead.h"
#include "shared/UserMessages.h"

namespace {

// The service and the one-shot reading run in a program of their own beside
// this one, on the monitoring core alone, so that they map no GUI library.
int runServiceProgram(char** argv) {
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  self = length > 0 ? self.substr(0, size_t(length)) : std::string(argv[0]);
  const std::string::size_type slash = self.rfind('/');
  const std::string program =
      (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/ostrela-service";
  argv[0] = const_cast<char*>(program.c_str());
  // A signal on the way waits for the service program, which takes it then.
  UnixSignals::holdBack();
  ::execv(program.c_str(), argv);
  UnixSignals::letIn();
  std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before the application object exists, so
  // --help, --version, --list-ports and mistakes need no display.
  const CommandLine commandLine = readCommandLine(argc, argv);
  if (commandLine.exitCode) return *commandLine.exitCode;
  const Options& options = commandLine.options;
  if (options.once || options.headless) return runServiceProgram(argv);

  raiseOpenFileLimit();
  Q_INIT_RESOURCE(resources);
  // Fontconfig's load and the panel's pictures are done while the
  // application object connects to the display.
  LoadFontConfigurationAhead();
  MainPanel::prefetchPictures();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  QApplication::setApplicationVersion(programVersion());
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral(OSTRELA_APP_ID));

  DialogMessages messages;
  ProgramServices program(commandLine.options, messages);
  for (const QString& note : program.mqttNotes()) qWarning().noquote() << "MQTT:" << note;

  OstrelaApp ostrela(program.services());
  QObject::connect(&ostrela, &OstrelaApp::finished, &app, &QApplication::quit, Qt::QueuedConnection);
  AwaitFontConfiguration();
  ostrela.startMainPanel();
  ostrela.mainPanel().show();
  // The entry box starts with the focus, its "0" selected for typing over.
  ostrela.mainPanel().Text1->setFocus();
  return app.exec();
}
