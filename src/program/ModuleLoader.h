#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QPluginLoader;

// The optional capabilities are plugins: the chart window (Qt Charts), the
// sound player (Qt Multimedia), the mail transport (libcurl) and the MQTT
// publisher (libmosquitto), remote monitoring (Qt Network) and the HTTP server (libmicrohttpd). Each is
// loaded the first time it is needed, so a run that uses none of them maps none of their libraries. A module
// that cannot be loaded is reported once, and that capability stays off.
class ModuleLoader {
 public:
  using Report = std::function<void(const QString& text)>;

  // Module names, which are also the plugin files' base names.
  static constexpr const char* Chart = "chart";
  static constexpr const char* Sound = "sound";
  static constexpr const char* Mail = "mail";
  static constexpr const char* Publish = "publish";
  static constexpr const char* Remote = "remote";
  static constexpr const char* Notify = "notify";
  static constexpr const char* Http = "http";

  // An empty `report` writes to standard error.
  explicit ModuleLoader(QString directory, Report report = {});
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  // Where what cannot be loaded is said (standard error unless given); other
  // parts of the program say their own troubles there too.
  const Report& report() const { return report_; }

  // Where the running program's modules are: beside a build-folder copy, in
  // "plugins"; for an installed copy, <libdir>/ostrela/plugins.
  static QString programDirectory();
  static QString directoryFor(const QString& programDir);
  // The plugin file of a module in `directory`.
  static QString fileName(const QString& directory, const char* name);

  template <class Interface>
  Interface* module(const char* name) {
    return qobject_cast<Interface*>(instance(name));
  }
  bool loaded(const char* name) const;
  const QString& directory() const { return directory_; }

 private:
  QObject* instance(const char* name);

  QString directory_;
  Report report_;
  std::map<QString, std::unique_ptr<QPluginLoader>> loaders_;
  QStringList failed_;
};
