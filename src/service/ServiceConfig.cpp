#include "service/ServiceConfig.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <functional>

#include "alarm/KeyFilters.h"
#include "service/ServiceSource.h"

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

// The text after '=', without a comment and without quotes around it.
QString valueText(QString raw) {
  raw = raw.trimmed();
  if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"')) return raw.mid(1, raw.size() - 2);
  const qsizetype comment = raw.indexOf(u';');
  if (comment >= 0) raw.truncate(comment);
  return raw.trimmed();
}

QString readFirstLine(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  if (!*ok) return {};
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

const QSet<QString> mqttKeys{"host",     "port",          "client_id", "topic_prefix", "discovery_prefix",
                             "username", "password_file", "tls",       "ca_file",      "keepalive"};

class Reader {
 public:
  explicit Reader(QString file) : file_(std::move(file)) {}

  ServiceConfigReading read(bool mustExist) {
    QFile f(file_);
    if (!f.exists()) {
      if (mustExist) out_.problems.append(file_ + QStringLiteral(": no such file"));
      return out_;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      out_.problems.append(file_ + QStringLiteral(": cannot be read"));
      return out_;
    }
    QTextStream in(&f);
    QString section;
    bool sectionKnown = true;
    for (int number = 1; !in.atEnd(); ++number) {
      line_ = number;
      const QString line = in.readLine().trimmed();
      if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
      if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        section = close > 0 ? line.mid(1, close - 1).trimmed() : QString();
        sectionKnown =
            section == u"monitor" || section == u"alarm" || section == u"mail" || section == u"mqtt";
        if (!sectionKnown) problem(QStringLiteral("unknown section [%1]").arg(section));
        continue;
      }
      const qsizetype eq = line.indexOf(u'=');
      if (eq <= 0) {
        // Not echoed: a stray line may be a password.
        problem(QStringLiteral("expected KEY=VALUE"));
        continue;
      }
      if (!sectionKnown) continue;  // already reported once
      const QString key = line.left(eq).trimmed();
      const QString value = valueText(line.mid(eq + 1));
      if (section.isEmpty())
        problem(QStringLiteral("%1= comes before any section").arg(key));
      else
        take(section, key, value);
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

  void take(const QString& section, const QString& key, const QString& value) {
    ServiceConfig& c = out_.config;
    lines_[section + u'.' + key] = line_;
    if (key == u"password") {
      problem(QStringLiteral("[%1] password= is not read from here: put the password in a file and name "
                             "it with password_file=")
                  .arg(section));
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
        expect(typeable(value, 8, keyrules::thresholdAccepts),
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
        bool ok = false;
        c.password = readFirstLine(value, &ok);
        expect(ok, QStringLiteral("the file cannot be read"));
      } else {
        problem(QStringLiteral("unknown key %1 in [mail]").arg(key));
      }
    } else if (!mqttKeys.contains(key)) {
      problem(QStringLiteral("unknown key %1 in [mqtt]").arg(key));
    }
  }

  int lineOf(const QString& key) const { return lines_.value(key, 0); }

  // Rules that join several keys, and the publisher's own reading of [mqtt].
  void finish() {
    ServiceConfig& c = out_.config;
    if (c.alarmEnabled && c.min.isEmpty() && c.max.isEmpty())
      problem(QStringLiteral("[alarm] enabled=true needs min= and/or max="), lineOf("alarm.enabled"));
    if (!c.min.isEmpty() && !c.max.isEmpty() && c.max.toDouble() < c.min.toDouble())
      problem(QStringLiteral("[alarm] max= must not be below min="), lineOf("alarm.max"));
    if (c.mailEnabled && (c.from.isEmpty() || c.to.isEmpty()))
      problem(QStringLiteral("[mail] enabled=true needs from= and to="), lineOf("mail.enabled"));
    QStringList mqttProblems;
    c.mqtt = loadMqttSettings(file_, &mqttProblems);
    for (const QString& p : mqttProblems) {
      // The publisher's reader names the key first.
      const QString key = p.section(u' ', 0, 0);
      problem(QStringLiteral("[mqtt] ") + p, lineOf(QStringLiteral("mqtt.") + key));
    }
  }

  QString file_;
  int line_ = 0;
  QHash<QString, int> lines_;
  ServiceConfigReading out_;
};

}  // namespace

ServiceConfigReading readServiceConfig(const QString& file, bool mustExist) {
  return Reader(file).read(mustExist);
}
