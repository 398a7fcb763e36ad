/*
 * Loads each optional module as a Qt plugin from one directory on the first request for it, and
 * keeps its loader for later requests. `instance` looks the name up among loaded modules, then
 * among failed ones, and only then tries the plugin file. A failure is recorded by name so it is
 * reported through `report_` once, with a sentence from `without` naming what the user loses.
 * `module<Interface>` in the header casts the returned object, so a plugin of the wrong interface
 * also yields null.
 */
#include "program/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <cstdio>

#include "shared/AppPaths.h"

namespace {

// What is lost when a module is missing, in the words of its report.
QString without(const QString& name) {
  if (name == QLatin1String(ModuleLoader::Chart)) return QStringLiteral("the chart is not available");
  if (name == QLatin1String(ModuleLoader::Sound)) return QStringLiteral("alarm sounds are silent");
  if (name == QLatin1String(ModuleLoader::Mail)) return QStringLiteral("alert e-mails are not sent");
  if (name == QLatin1String(ModuleLoader::Remote))
    return QStringLiteral("remote vovovizing is not available");
  if (name == QLatin1String(ModuleLoader::Http)) return QStringLiteral("nothing is served over HTTP");
  return QStringLiteral("readings are not published to MQTT");
}

// The default report: one line per text, flushed at once so it is not lost if the program ends
// soon after.
void toStandardError(const QString& text) {
  std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

}  // namespace

// An empty `report` is replaced here, so `report_` is always callable and `instance` can call it
// unchecked.
ModuleLoader::ModuleLoader(QString directory, Report report)
    : directory_(std::move(directory)), report_(report ? std::move(report) : Report(toStandardError)) {}

ModuleLoader::~ModuleLoader() = default;

QString ModuleLoader::programDirectory() { return directoryFor(QCoreApplication::applicationDirPath()); }

QString ModuleLoader::directoryFor(const QString& programDir) {
  // The build-tree marker beside the executable means a build-folder copy, whose plugins sit in
  // "plugins" next to it. Otherwise the relative path from the program to the installed plugins is
  // appended and cleaned of its ".." parts.
  if (QFileInfo::exists(QDir(programDir).filePath(QString::fromLatin1(AppPaths::buildTreeMarker))))
    return QDir(programDir).filePath(QStringLiteral("plugins"));
  return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(OSTRELA_PLUGINS_FROM_PROGRAM)));
}

QString ModuleLoader::fileName(const QString& directory, const char* name) {
  return QDir(directory).filePath(QString::fromLatin1(name));
}

// True only for a module already handed out; a name that failed or was never asked for gives
// false.
bool ModuleLoader::loaded(const char* name) const {
  const auto it = loaders_.find(QString::fromLatin1(name));
  return it != loaders_.end() && it->second->isLoaded();
}

QObject* ModuleLoader::instance(const char* name) {
  const QString key = QString::fromLatin1(name);
  // A cached loader returns the same object on every call.
  if (const auto it = loaders_.find(key); it != loaders_.end()) return it->second->instance();
  // A module that failed once is not tried again, so its report is not repeated.
  if (failed_.contains(key)) return nullptr;
  auto loader = std::make_unique<QPluginLoader>(fileName(directory_, name));
  QObject* object = loader->instance();
  // On failure `loader` is dropped at the return, and only the name is remembered.
  if (!object) {
    failed_.append(key);
    report_(QStringLiteral("Ostrela: the %1 module could not be loaded from %2 (%3); %4.")
                .arg(key, QDir::toNativeSeparators(directory_), loader->errorString(), without(key)));
    return nullptr;
  }
  // The loader is kept for the program's life: destroying it could unload the plugin while its
  // object is still in use.
  loaders_.emplace(key, std::move(loader));
  return object;
}
