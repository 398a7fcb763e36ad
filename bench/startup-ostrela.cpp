// Ostrela's start as the program does it, up to its main panel's first paint.
#include <QApplication>

#include "app/OstrelaApp.h"
#include "app/ProgramServices.h"
#include "app/MainPanel.h"
#include "shared/StartAhead.h"
#include "shared/UserMessages.h"
#include "startup-window.h"

// Times Ostrela's own start up to the main panel's first paint: resources are registered, font
// configuration loading and picture prefetching begin before the QApplication exists, the
// program's services and application object are built, and the font configuration is awaited
// before the panel starts and is shown with the reporting filter attached.
int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  LoadFontConfigurationAhead();
  MainPanel::prefetchPictures();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  DialogMessages messages;
  ProgramServices program(Options{}, messages, {}, QStringLiteral(OSTRELA_PLUGIN_DIR));
  OstrelaApp ostrela(program.services());
  AwaitFontConfiguration();
  ostrela.startMainPanel();
  startup::ReportAtFirstPaint report;
  ostrela.mainPanel().installEventFilter(&report);
  ostrela.mainPanel().show();
  return app.exec();
}
