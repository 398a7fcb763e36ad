#include "service/ServiceConfig.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <functional>

#include "alarm/KeyFilters.h"
#include "monitor/AlarmSettings.h"
#include "service/ServiceSource.h"
#include "shared/PasswordFile.h"

QString defaultServiceConfigFile() { return defaultMqttConfigFile(); }

namespace {

// A value the panel's own key filter would let through, typed key by key.
bool typeable(const QString& text, int maxLength, const std::function<bool(const QString&, QChar)>& accepts) {
  if (text.size() > maxLength) return false;
  QString typed;
  for (QChar c : text) {
    if (!accepts(typed, c)) return false;
    typed.append(c);
  }
  return true;
}

std::optional<bool> boolValue(const QString& v) {
  if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

std::optional<bool> fahrenheitValue(const QString& v) {
  if (v.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return true;
  if (v.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

const QSet<QString> mqttKeys{"host",     "port",          "client_id", "topic_prefix", "discovery_prefix",
                             "username", "password_file", "tls",       "ca_file",      "keepalive"};

class Reader {
 public:
  explicit Reader(QString file) : file_(std::move(file)) {}

  ServiceConfigReading read(bool mustExist) {
    config_ = readConfigFile(file_);
    if (config_.status() == SettingsFile::Status::Missing) {
      if (mustExist) out_.problems.append(file_ + QStringLiteral(": no such file"));
      return out_;
    }
    if (config_.status() == SettingsFile::Status::Unreadable) {
      out_.problems.append(file_ + QStringLiteral(": cannot be read"));
      return out_;
    }
    QString section;  // lower case
    bool sectionRead = true;
    QHash<QString, int> sectionLines;
    for (const SettingsFile::Line& line : config_.lines()) {
      line_ = line.number;
      if (line.kind == SettingsFile::Line::Kind::Section) {
        section = line.name.toLower();
        sectionRead = false;
        if (section != u"monitor" && section != u"alarm" && section != u"mail" && section != u"mqtt")
          problem(QStringLiteral("unknown section [%1]").arg(line.name));
        else if (const int first = sectionLines.value(section))
          // The reader takes only the first: a second one would be ignored unseen.
          problem(QStringLiteral("[%1] repeats the section of line %2; put its keys there")
                      .arg(section)
                      .arg(first));
        else
          sectionRead = true;
        if (!sectionLines.contains(section)) sectionLines.insert(section, line.number);
        continue;
      }
      if (line.kind == SettingsFile::Line::Kind::Other) {
        // Not echoed: a stray line may be a password.
        problem(QStringLiteral("expected KEY=VALUE"));
        continue;
      }
      if (!sectionRead) continue;  // already reported once
      if (sectionLines.isEmpty())
        problem(QStringLiteral("%1= comes before any section").arg(line.name));
      else
        take(section, line);
    }
    finish();
    return out_;
  }

 private:
  void problem(const QString& what, int line = 0) {
    out_.problems.append(QStringLiteral("%1:%2: %3").arg(file_).arg(line ? line : line_).arg(what));
  }

  void bad(const QString& section, const QString& key, const QString& value, const QString& expected) {
    problem(QStringLiteral("[%1] %2=%3: %4").arg(section, key, value, expected));
  }

  void take(const QString& section, const SettingsFile::Line& line) {
    ServiceConfig& c = out_.config;
    const QString key = line.name.toLower();
    const QString& value = line.value;
    if (key == u"password") {
      problem(QStringLiteral("[%1] password= is not read from here: put the password in a file and name "
                             "it with password_file=")
                  .arg(section));
      return;
    }
    if (const int first = lineOf(section, key); first != line.number) {
      // The reader takes the first: a later one would be ignored unseen.
      problem(QStringLiteral("[%1] %2= repeats line %3, whose value counts").arg(section, key).arg(first));
      return;
    }
    const auto expect = [&](bool ok, const QString& expected) {
      if (!ok) bad(section, key, value, expected);
    };
    const auto flag = [&](bool& target) {
      const auto b = boolValue(value);
      expect(b.has_value(), QStringLiteral("true or false"));
      if (b) target = *b;
    };
    if (section == u"monitor") {
      if (key == u"source") {
        QString why;
        expect(sourceFactory(value, &why).has_value(), why);
        c.source = value;
      } else if (key == u"rate") {
        expect(value == u"1" || value == u"5" || value == u"30", QStringLiteral("1, 5 or 30"));
        c.rate = value.toInt();
      } else if (key == u"title") {
        c.title = value;
      } else if (key == u"lost_after") {
        bool ok = false;
        const int seconds = value.toInt(&ok);
        expect(ok && seconds >= 1 && seconds <= 86400 && !value.startsWith(u'+'),
               QStringLiteral("whole seconds, 1 to 86400"));
        if (ok) c.lostAfter = seconds;
      } else if (key == u"decimals") {
        const int places = value.toInt();
        expect(value.size() == 1 && places >= 1 && places <= 4, QStringLiteral("1 to 4"));
        c.decimals = places;
      } else if (key == u"input") {
        const auto f = fahrenheitValue(value);
        expect(f.has_value(), QStringLiteral("F or C"));
        if (f) c.inputFahrenheit = *f;
      } else if (key == u"log") {
        static const QHash<QString, ServiceConfig::Log> logs{{"off", ServiceConfig::Log::Off},
                                                             {"daily", ServiceConfig::Log::Daily},
                                                             {"master", ServiceConfig::Log::Master}};
        expect(logs.contains(value), QStringLiteral("off, daily or master"));
        c.log = logs.value(value, ServiceConfig::Log::Off);
      } else if (key == u"remote") {
        if (value == u"off") {
          c.remote = ServiceConfig::Remote::Off;
        } else if (value == u"server") {
          c.remote = ServiceConfig::Remote::Server;
        } else if (value.startsWith(QLatin1String("client:")) && !value.mid(7).trimmed().isEmpty()) {
          c.remote = ServiceConfig::Remote::Client;
          c.remoteHost = value.mid(7).trimmed();
        } else {
          expect(false, QStringLiteral("off, server or client:HOST"));
        }
      } else {
        problem(QStringLiteral("unknown key %1 in [monitor]").arg(key));
      }
    } else if (section == u"alarm") {
      if (key == u"enabled") {
        flag(c.alarmEnabled);
      } else if (key == u"min" || key == u"max") {
        expect(typeable(
                   value, 8,
                   [](const QString& t, QChar k) { return keyrules::thresholdAccepts(t, k, QLocale::c()); }),
               QStringLiteral("a temperature such as -5 or 30.5"));
        (key == u"min" ? c.min : c.max) = value;
      } else if (key == u"unit") {
        const auto f = fahrenheitValue(value);
        expect(f.has_value(), QStringLiteral("F or C"));
        if (f) c.thresholdsFahrenheit = *f;
      } else if (key == u"delay") {
        expect(!value.isEmpty() &&
                   typeable(value, 3, [](const QString&, QChar k) { return keyrules::delayAccepts(k); }),
               QStringLiteral("whole seconds, 0 to 999"));
        c.delay = value.toInt();
      } else if (key == u"hysteresis") {
        bool ok = false;
        const double degrees = QLocale::c().toDouble(value, &ok);
        expect(ok && degrees >= 0 && degrees <= 100, QStringLiteral("degrees, 0 to 100, such as 0.5"));
        if (ok) c.hysteresis = degrees;
      } else {
        problem(QStringLiteral("unknown key %1 in [alarm]").arg(key));
      }
    } else if (section == u"mail") {
      if (key == u"enabled") {
        flag(c.mailEnabled);
      } else if (key == u"server") {
        c.server = value;
      } else if (key == u"from") {
        c.from = value;
      } else if (key == u"to") {
        c.to = value;
      } else if (key == u"username") {
        c.userName = value;
      } else if (key == u"password_file") {
        c.passwordFile = value;
        const auto password = readPasswordFile(value);
        expect(password.has_value(), QStringLiteral("the file cannot be read"));
        c.password = QString::fromUtf8(password.value_or(QByteArray()));
      } else {
        problem(QStringLiteral("unknown key %1 in [mail]").arg(key));
      }
    } else if (!mqttKeys.contains(key)) {
      problem(QStringLiteral("unknown key %1 in [mqtt]").arg(key));
    }
  }

  int lineOf(QStringView section, QStringView key) const {
    const SettingsFile::Line* line = config_.find(section, key);
    return line ? line->number : 0;
  }

  // Rules that join several keys, and the publisher's own reading of [mqtt].
  void finish() {
    ServiceConfig& c = out_.config;
    if (c.alarmEnabled && c.min.isEmpty() && c.max.isEmpty())
      problem(QStringLiteral("[alarm] enabled=true needs min= and/or max="), lineOf(u"alarm", u"enabled"));
    const AlarmSettings alarm =
        AlarmSettings::fromTexts(c.alarmEnabled, c.min, c.max, true, {}, false, 0, QLocale::c());
    if (alarm.limits.inverted())
      problem(QStringLiteral("[alarm] max= must not be below min="), lineOf(u"alarm", u"max"));
    if (c.mailEnabled && (c.from.isEmpty() || c.to.isEmpty()))
      problem(QStringLiteral("[mail] enabled=true needs from= and to="), lineOf(u"mail", u"enabled"));
    QStringList mqttProblems;
    c.mqtt = loadMqttSettings(config_, &mqttProblems);
    for (const QString& p : mqttProblems) {
      // The publisher's reader names the key first.
      const QString key = p.section(u' ', 0, 0);
      problem(QStringLiteral("[mqtt] ") + p, lineOf(u"mqtt", key));
    }
  }

  QString file_;
  SettingsFile config_;
  int line_ = 0;
  ServiceConfigReading out_;
};

}  // namespace

ServiceConfigReading readServiceConfig(const QString& file, bool mustExist) {
  return Reader(file).read(mustExist);
}
