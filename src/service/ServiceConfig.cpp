/*
 * Reads a sectioned KEY=VALUE file into a ServiceConfig, collecting problems tied to line numbers
 * and warnings that do not stop use. Reader::read loads the file and gather sorts its lines into
 * sections, rejecting bad headers, unknown or repeated sections and stray lines. All plain
 * sections are then taken as defaults. After that, each [sensor NAME] section starts from a copy
 * of those values. finish checks rules that join keys, within a sensor and between sensors, the
 * [http] exposure and the MQTT reader's findings. Problems are sorted by line and written as
 * FILE:LINE: text.
 */
#include "service/ServiceConfig.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

#include "alarm/KeyFilters.h"
#include "logging/LogRecorder.h"
#include "monitor/AlarmSettings.h"
#include "publish/MqttMessages.h"
#include "service/ServiceSource.h"
#include "shared/PasswordFile.h"

// The service settings share their default path with the MQTT settings.
QString defaultServiceConfigFile() { return defaultMqttConfigFile(); }

namespace {

// A value the panel's own key filter would let through, typed key by key.
bool typeable(const QString& text, int maxLength, const std::function<bool(const QString&, QChar)>& accepts) {
  // Length is checked first. After that, each character is offered with the text accepted before
  // it, so rules that depend on position apply. An empty text passes.
  if (text.size() > maxLength) return false;
  QString typed;
  for (QChar c : text) {
    if (!accepts(typed, c)) return false;
    typed.append(c);
  }
  return true;
}

// Case-insensitive; anything else, the empty string included, yields no value, which callers
// report.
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

// [mqtt] keys are only checked for their names here; their values are read by loadMqttSettings in
// finish.
const QSet<QString> mqttKeys{"host",     "port",          "client_id", "topic_prefix", "discovery_prefix",
                             "username", "password_file", "tls",       "ca_file",      "keepalive"};

const QSet<QString> monitorKeys{"source", "rate",   "title",       "decimals",  "input",
                                "log",    "remote", "remote_port", "lost_after"};
const QSet<QString> alarmKeys{"enabled", "min", "max", "unit", "delay", "hysteresis"};
// enabled belongs to both [alarm] and [mail], so a sensor section must say alarm.enabled= or
// mail.enabled=.
const QSet<QString> mailKeys{"enabled", "server", "from", "to", "username", "password_file"};
const QSet<QString> notifyKeys{"url", "format"};
const QSet<QString> httpKeys{"listen", "token_file", "allow_anyone"};

// "sensor NAME" names a sensor's section.
std::optional<QString> sensorSectionName(const QString& section) {
  // "sensor" must stand alone or be followed by white space. For example, "sensors" is no sensor
  // section, "Sensor  Kitchen " yields "Kitchen", and a bare "sensor" yields an empty name that
  // gather reports.
  if (!section.startsWith(QLatin1String("sensor"), Qt::CaseInsensitive)) return std::nullopt;
  const QString rest = section.mid(6);
  if (!rest.isEmpty() && !rest.front().isSpace()) return std::nullopt;
  return rest.trimmed();
}

bool printable(const QString& text) {
  // Only the Other_Control category counts, so a tab is refused but other non-letters pass.
  return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

class Reader {
 public:
  explicit Reader(QString file) : file_(std::move(file)) {}

  ServiceConfigReading read(bool mustExist) {
    config_ = readConfigFile(file_);
    // A missing file returns default values, with a problem only when mustExist.
    if (config_.status() == SettingsFile::Status::Missing) {
      if (mustExist) out_.problems.append(file_ + QStringLiteral(": no such file"));
      return out_;
    }
    if (config_.status() == SettingsFile::Status::Unreadable) {
      out_.problems.append(file_ + QStringLiteral(": cannot be read"));
      return out_;
    }
    gather();
    // The plain sections first: they are every sensor's defaults, wherever they stand.
    for (const Section& section : sections_)
      if (section.sensor.isNull())
        for (const SettingsFile::Line& line : section.values) takePlain(section, line);
    for (const Section& section : sections_)
      if (!section.sensor.isNull()) readSensor(section);
    // Reported at 0 when [monitor] source= cannot be found by its line.
    if (!out_.config.sensors.isEmpty() && !out_.config.source.isEmpty())
      problem(lineOf(u"monitor", u"source"),
              QStringLiteral("[monitor] source= is not read when [sensor] sections name the sources; move it "
                             "into one of them"));
    finish();
    // A stable sort keeps problems on one line in the order found; problems with no line (0) come
    // first.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // One arg() call: a '%' in the file's name is no placeholder.
    for (const auto& [line, text] : problems_)
      out_.problems.append(QStringLiteral("%1:%2: %3").arg(file_, QString::number(line), text));
    return out_;
  }

 private:
  struct Section {
    QString name;    // lower case, as written for a sensor's
    QString sensor;  // a sensor's name; null for a plain section
    int line = 0;
    QList<SettingsFile::Line> values;
  };

  // Problems are kept as line and text until read formats them.
  void problem(int line, const QString& what) { problems_.append({line, what}); }

  // The file's sections with their keys; what cannot be read at all is a problem here.
  void gather() {
    // seen.value gives 0 for an unseen key, so this relies on line numbers above 0.
    QHash<QString, int> seen;  // plain section or folded sensor name to its first line
    Section* current = nullptr;
    bool anySection = false;
    for (const SettingsFile::Line& line : config_.lines()) {
      if (line.kind == SettingsFile::Line::Kind::Section) {
        anySection = true;
        // Keys after a bad or repeated header have no section; since anySection is set, they are
        // dropped without a second message.
        current = nullptr;
        if (!line.closed) {
          problem(line.number, QStringLiteral("a section header needs its closing ]"));
          continue;
        }
        // Text after the ] that is not a comment is reported, but the header is still used.
        if (!line.trailing.isEmpty() && !line.trailing.startsWith(u';') && !line.trailing.startsWith(u'#'))
          problem(line.number,
                  QStringLiteral("[%1] is followed by text; a comment starts with ;").arg(line.name));
        const QString lower = line.name.toLower();
        const std::optional<QString> sensor = sensorSectionName(line.name);
        // The "sensor\n" prefix keeps [sensor mail] apart from [mail]. Case folding makes [sensor
        // Kitchen] and [sensor KITCHEN] a repeat.
        const QString key = sensor ? QStringLiteral("sensor\n") + sensor->toCaseFolded() : lower;
        if (sensor && (sensor->isEmpty() || !printable(*sensor))) {
          problem(line.number, QStringLiteral("[sensor NAME] needs a name"));
        } else if (!sensor && lower != u"monitor" && lower != u"alarm" && lower != u"mail" &&
                   lower != u"mqtt" && lower != u"notify" && lower != u"http") {
          problem(line.number, QStringLiteral("unknown section [%1]").arg(line.name));
        } else if (const int first = seen.value(key)) {
          // The reader takes only the first: a second one would be ignored unseen.
          problem(line.number, sensor
                                   ? QStringLiteral("[%1] repeats the sensor of line %2; each sensor needs "
                                                    "its own name")
                                         .arg(line.name)
                                         .arg(first)
                                   : QStringLiteral("[%1] repeats the section of line %2; put its keys there")
                                         .arg(lower)
                                         .arg(first));
        } else {
          // The first header of a name wins; later ones are reported above and their keys dropped.
          seen.insert(key, line.number);
          // A sensor section is stored under its name as written, a plain one in lower case;
          // sectionLines_ uses the same name.
          sections_.append({sensor ? line.name : lower, sensor ? *sensor : QString(), line.number, {}});
          sectionLines_.insert(sections_.last().name, line.number);
          // current is cleared at every header before the next append, so this pointer is never
          // used after sections_ grows.
          current = &sections_.last();
        }
        continue;
      }
      if (line.kind == SettingsFile::Line::Kind::Other) {
        // Not echoed: a stray line may be a password.
        problem(line.number, QStringLiteral("expected KEY=VALUE"));
        continue;
      }
      // wellFormed has reported the line already, so it is dropped.
      if (!wellFormed(line)) continue;
      if (!anySection)
        problem(line.number, QStringLiteral("%1= comes before any section").arg(line.name));
      else if (current)
        current->values.append(line);
      // else: in a section already reported
    }
  }

  // Text a person can have meant: printable UTF-8, and no address lost to a comment.
  bool wellFormed(const SettingsFile::Line& line) {
    // Name and value are checked together; the key is echoed only when it is itself printable.
    const QString text = line.name + line.value;
    if (text.contains(QChar::ReplacementCharacter)) {
      problem(line.number,
              QStringLiteral("%1= is not UTF-8 text").arg(printable(line.name) ? line.name : QString()));
      return false;
    }
    if (!printable(text)) {
      problem(
          line.number,
          QStringLiteral("%1= holds a control character").arg(printable(line.name) ? line.name : QString()));
      return false;
    }
    // Any key ending in to or from counts. If its ; comment holds an @, a second address was
    // likely cut off. This is a problem, but the line is still used.
    const QString key = line.name.toLower();
    if ((key.endsWith(QLatin1String("to")) || key.endsWith(QLatin1String("from"))) &&
        line.comment.contains(u'@'))
      problem(line.number,
              QStringLiteral("%1=: a ; starts a comment, so %2 would be dropped; separate addresses "
                             "with commas")
                  .arg(key, line.comment));
    return true;
  }

  void takePlain(const Section& section, const SettingsFile::Line& line) {
    const QString key = line.name.toLower();
    // password= is refused in every section, [http] and [mqtt] included, before any other check.
    if (key == u"password") return passwordHere(section.name, line);
    // [http] goes before the repeat check because listen= may repeat; takeHttp checks its other
    // keys itself.
    if (section.name == u"http") return takeHttp(line, key);
    if (repeated(section, line)) return;
    if (section.name == u"mqtt") {
      if (!mqttKeys.contains(key)) problem(line.number, QStringLiteral("unknown key %1 in [mqtt]").arg(key));
      return;
    }
    // gather lets only known names through, so what is left here is [mail].
    const QSet<QString>& known = section.name == u"monitor"  ? monitorKeys
                                 : section.name == u"alarm"  ? alarmKeys
                                 : section.name == u"notify" ? notifyKeys
                                                             : mailKeys;
    if (!known.contains(key))
      problem(line.number, QStringLiteral("unknown key %1 in [%2]").arg(key, section.name));
    else
      take(out_.config, section.name, section.name, key, line);
  }

  // [http]: several listen= lines are several addresses.
  void takeHttp(const SettingsFile::Line& line, const QString& key) {
    HttpSettings& http = out_.config.http;
    if (!httpKeys.contains(key))
      return problem(line.number, QStringLiteral("unknown key %1 in [http]").arg(key));
    // lineOf finds the first line of the key, so any later one is a repeat.
    if (key != u"listen" && lineOf(u"http", line.name) != line.number)
      return problem(line.number, QStringLiteral("[http] %1= repeats line %2, whose value counts")
                                      .arg(key)
                                      .arg(lineOf(u"http", line.name)));
    const auto expect = [&](bool ok, const QString& expected) {
      if (!ok) problem(line.number, QStringLiteral("[http] %1=%2: %3").arg(key, line.value, expected));
    };
    if (key == u"listen") {
      QString why;
      const std::optional<ListenAddress> address = parseListenAddress(line.value, &why);
      expect(address.has_value(), why);
      if (!address) return;
      // A repeated address is refused; listenLines_ is kept in step with http.listen for
      // checkHttp.
      if (http.listen.contains(*address))
        return problem(line.number, QStringLiteral("[http] listen=%1 is listed twice").arg(line.value));
      http.listen.append(*address);
      listenLines_.append(line.number);
    } else if (key == u"allow_anyone") {
      const auto b = boolValue(line.value);
      expect(b.has_value(), QStringLiteral("true or false"));
      // A bad value leaves allow_anyone false.
      http.allowAnyone = b.value_or(false);
    } else if (key == u"token_file") {
      http.tokenFile = line.value;
      const TokenFileReading file = readTokenFile(line.value);
      // An unreadable token file is a problem; the name is kept and the token left empty.
      if (!file.token)
        problem(line.number, QStringLiteral("[http] token_file=%1: %2").arg(line.value, file.why));
      // The same warning is added once, even when several files raise it.
      if (!file.warning.isEmpty() && !out_.warnings.contains(file.warning))
        out_.warnings.append(file.warning);
      http.token = file.token.value_or(QByteArray());
    }
  }

  // Beyond loopback only with a token, or by a choice said out loud.
  void checkHttp() {
    HttpSettings& http = out_.config.http;
    // A bare [http] header enables it, even without keys.
    http.enabled = sectionLines_.contains(QStringLiteral("http"));
    // Any token_file=, even one that could not be read, or allow_anyone=true skips the check.
    if (!http.tokenFile.isEmpty() || http.allowAnyone) return;
    for (qsizetype i = 0; i < http.listen.size(); ++i)
      if (!http.listen[i].loopback())
        problem(listenLines_[i], QStringLiteral("[http] listen=%1 is reachable from other machines: give "
                                                "token_file= or, to serve anyone, allow_anyone=true")
                                     .arg(http.listen[i].text()));
  }

  // A sensor: the plain sections' values, then its own. Its title is its own
  // or its name, so that its log file and its MQTT entity are its own.
  void readSensor(const Section& section) {
    // Plain sections were all taken before any sensor, so this copy holds every default; only the
    // SensorConfig part is copied.
    SensorConfig s = out_.config;
    s.name = section.sensor;
    // The name is the title unless the section gives title=.
    s.title = s.name;
    // source= is not inherited: each sensor names its own, unless it is a client.
    s.source.clear();
    for (const SettingsFile::Line& line : section.values) {
      const QString written = line.name.toLower();
      if (written == u"password") {
        passwordHere(section.name, line);
        continue;
      }
      if (repeated(section, line)) continue;
      // alarm.enabled= and mail.enabled= say whose; any other key has one owner.
      QString owner = written.section(u'.', 0, 0);
      QString key = written.section(u'.', 1);
      // Without a dot, the owner is found from the key sets, [monitor] first. "enabled" belongs to
      // two and gives an empty owner; an unknown key gives "?", which fails below. A dotted key
      // such as alarm.min splits into owner alarm and key min.
      if (!written.contains(u'.')) {
        key = written;
        owner = monitorKeys.contains(key)                           ? QStringLiteral("monitor")
                : alarmKeys.contains(key) && mailKeys.contains(key) ? QString()
                : alarmKeys.contains(key)                           ? QStringLiteral("alarm")
                : mailKeys.contains(key)                            ? QStringLiteral("mail")
                : notifyKeys.contains(key)                          ? QStringLiteral("notify")
                                                                    : QStringLiteral("?");
        if (owner.isEmpty()) {
          problem(line.number, QStringLiteral("[%1] %2=: say alarm.%2= or mail.%2=").arg(section.name, key));
          continue;
        }
      }
      // A dotted owner must name a section that has the key, so mqtt.host is unknown here.
      const bool known = (owner == u"monitor" && monitorKeys.contains(key)) ||
                         (owner == u"alarm" && alarmKeys.contains(key)) ||
                         (owner == u"mail" && mailKeys.contains(key)) ||
                         (owner == u"notify" && notifyKeys.contains(key));
      if (!known) {
        problem(line.number, QStringLiteral("unknown key %1 in [%2]").arg(written, section.name));
        continue;
      }
      take(s, owner, section.name, key, line);
    }
    // A client needs no source=.
    if (s.source.isEmpty() && s.remote != SensorConfig::Remote::Client)
      problem(section.line, QStringLiteral("[%1] needs source=").arg(section.name));
    // Only the sensor's own section is searched, so a plain [monitor] remote_port= does not count.
    if (s.remote == SensorConfig::Remote::Server && !config_.find(section.name, u"remote_port"))
      problem(section.line,
              QStringLiteral("[%1] remote=server needs a remote_port= of its own").arg(section.name));
    // sensors and sensorSections_ grow together, so their indexes match.
    out_.config.sensors.append(s);
    sensorSections_.append(section.name);
  }

  void passwordHere(const QString& section, const SettingsFile::Line& line) {
    problem(line.number,
            QStringLiteral("[%1] password= is not read from here: put the password in a file and "
                           "name it with password_file=")
                .arg(section));
  }

  // The reader takes the first of a key: a later one would be ignored unseen.
  bool repeated(const Section& section, const SettingsFile::Line& line) {
    // A line repeats when the first line of its key in this section is another one.
    const int first = lineOf(section.name, line.name);
    if (first == line.number) return false;
    problem(line.number, QStringLiteral("[%1] %2= repeats line %3, whose value counts")
                             .arg(section.name, line.name.toLower())
                             .arg(first));
    return true;
  }

  // One value of `owner`'s keys into `c`; `where` is the section it was written in.
  void take(SensorConfig& c, const QString& owner, const QString& where, const QString& key,
            const SettingsFile::Line& line) {
    const QString& value = line.value;
    const auto expect = [&](bool ok, const QString& expected) {
      if (!ok)
        problem(line.number,
                QStringLiteral("[%1] %2=%3: %4").arg(where, line.name.toLower(), value, expected));
    };
    // A bad value is reported and leaves the target as it was.
    const auto flag = [&](bool& target) {
      const auto b = boolValue(value);
      expect(b.has_value(), QStringLiteral("true or false"));
      if (b) target = *b;
    };
    // toInt accepts a leading +, so it is refused here, e.g. "+5"; out-of-range values are refused
    // too.
    const auto wholeNumber = [&](int low, int high, const QString& expected) -> std::optional<int> {
      bool ok = false;
      const int n = value.toInt(&ok);
      ok = ok && n >= low && n <= high && !value.startsWith(u'+');
      expect(ok, expected);
      return ok ? std::optional<int>(n) : std::nullopt;
    };
    if (owner == u"monitor") {
      if (key == u"source") {
        QString why;
        expect(sourceFactory(value, &why).has_value(), why);
        c.source = value;
      } else if (key == u"rate") {
        // Only the exact texts are taken, so "05" or " 5" fails.
        expect(value == u"1" || value == u"5" || value == u"30", QStringLiteral("1, 5 or 30"));
        c.rate = value.toInt();
      } else if (key == u"title") {
        c.title = value;
      } else if (key == u"lost_after") {
        if (const auto seconds = wholeNumber(1, 86400, QStringLiteral("whole seconds, 1 to 86400")))
          c.lostAfter = *seconds;
      } else if (key == u"remote_port") {
        if (const auto port = wholeNumber(1, 65535, QStringLiteral("a port number, 1 to 65535")))
          c.remotePort = *port;
      } else if (key == u"decimals") {
        const int places = value.toInt();
        // One digit from 1 to 4; e.g. "04" fails on length.
        expect(value.size() == 1 && places >= 1 && places <= 4, QStringLiteral("1 to 4"));
        c.decimals = places;
      } else if (key == u"input") {
        const auto f = fahrenheitValue(value);
        expect(f.has_value(), QStringLiteral("F or C"));
        if (f) c.inputFahrenheit = *f;
      } else if (key == u"log") {
        // Case-sensitive: "Daily" fails, unlike true/false and F/C.
        static const QHash<QString, SensorConfig::Log> logs{{"off", SensorConfig::Log::Off},
                                                            {"daily", SensorConfig::Log::Daily},
                                                            {"master", SensorConfig::Log::Master}};
        expect(logs.contains(value), QStringLiteral("off, daily or master"));
        c.log = logs.value(value, SensorConfig::Log::Off);
      } else if (key == u"remote") {
        if (value == u"off") {
          c.remote = SensorConfig::Remote::Off;
        } else if (value == u"server") {
          c.remote = SensorConfig::Remote::Server;
        } else if (value.startsWith(QLatin1String("client:")) && !value.mid(7).trimmed().isEmpty()) {
          c.remote = SensorConfig::Remote::Client;
          c.remoteHost = value.mid(7).trimmed();
        } else {
          expect(false, QStringLiteral("off, server or client:HOST"));
        }
      }
    } else if (owner == u"alarm") {
      if (key == u"enabled") {
        flag(c.alarmEnabled);
      } else if (key == u"min" || key == u"max") {
        // Typed key by key as the panel takes it, and a whole number when done: not "-" or ".".
        static const QRegularExpression number(QStringLiteral(R"(^-?(\d+\.?\d*|\.\d+)$)"));
        expect(value.isEmpty() || (typeable(value, 8,
                                            [](const QString& t, QChar k) {
                                              return keyrules::thresholdAccepts(t, k, QLocale::c());
                                            }) &&
                                   number.match(value).hasMatch()),
               QStringLiteral("a temperature such as -5 or 30.5"));
        (key == u"min" ? c.min : c.max) = value;
      } else if (key == u"unit") {
        const auto f = fahrenheitValue(value);
        expect(f.has_value(), QStringLiteral("F or C"));
        if (f) c.thresholdsFahrenheit = *f;
      } else if (key == u"delay") {
        // Up to three characters, each accepted by the panel's delay filter, and not empty.
        expect(!value.isEmpty() &&
                   typeable(value, 3, [](const QString&, QChar k) { return keyrules::delayAccepts(k); }),
               QStringLiteral("whole seconds, 0 to 999"));
        c.delay = value.toInt();
      } else if (key == u"hysteresis") {
        bool ok = false;
        // The C locale makes '.' the decimal point whatever the system locale, e.g. "0.5".
        const double degrees = QLocale::c().toDouble(value, &ok);
        expect(ok && degrees >= 0 && degrees <= 100, QStringLiteral("degrees, 0 to 100, such as 0.5"));
        if (ok) c.hysteresis = degrees;
      }
    } else if (owner == u"mail") {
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
        // The password is read from the file as UTF-8.
        const PasswordFileReading file = readPasswordFileChecked(value);
        expect(file.password.has_value(), QStringLiteral("the file cannot be read (%1)").arg(file.why));
        if (!file.warning.isEmpty() && !out_.warnings.contains(file.warning))
          out_.warnings.append(file.warning);
        c.password = QString::fromUtf8(file.password.value_or(QByteArray()));
      }
    } else if (owner == u"notify") {
      if (key == u"url") {
        // Never echoed: a webhook's URL often carries its token.
        QString why;
        // An empty url= gives an empty list without a problem, so a sensor can drop the plain
        // section's webhooks.
        c.notify.urls = webhookUrls(value, &why);
        // Empty: none, as a sensor may say to leave the plain section's.
        if (c.notify.urls.isEmpty() && !value.trimmed().isEmpty())
          problem(line.number, QStringLiteral("[%1] url=: %2").arg(where, why));
      } else if (key == u"format") {
        const auto format = webhookFormat(value);
        expect(format.has_value(), QStringLiteral("json or ntfy"));
        if (format) c.notify.format = *format;
      }
    }
  }

  // 0 when the key is absent; callers use 0 as "not found".
  int lineOf(QStringView section, QStringView key) const {
    const SettingsFile::Line* line = config_.find(section, key);
    return line ? line->number : 0;
  }

  // Where a sensor's key was given: its section, else the plain one, else the section's own line.
  int lineOf(const QString& sensorSection, QStringView owner, QStringView key) const {
    if (sensorSection.isEmpty()) return lineOf(owner, key);
    if (const int own = lineOf(sensorSection, key)) return own;
    if (const int qualified = lineOf(sensorSection, owner.toString() + u'.' + key.toString()))
      return qualified;
    if (const int plain = lineOf(owner, key)) return plain;
    return sectionLines_.value(sensorSection);
  }

  // Rules that join several keys, for each sensor and between them; and the
  // publisher's own reading of [mqtt].
  void finish() {
    ServiceConfig& c = out_.config;
    // Without sensors, one empty section name matches the single watched sensor, so messages have
    // no prefix and lines come from plain sections.
    const QStringList where = c.sensors.isEmpty() ? QStringList{QString()} : sensorSections_;
    const QList<SensorConfig> sensors = c.watched();
    for (qsizetype i = 0; i < sensors.size(); ++i) checkSensor(sensors[i], where[i]);
    // Each pair is checked once, with j before i; problems point at the later sensor.
    for (qsizetype i = 0; i < c.sensors.size(); ++i)
      for (qsizetype j = 0; j < i; ++j) checkPair(c.sensors[j], where[j], c.sensors[i], where[i]);
    checkHttp();
    QStringList mqttProblems;
    // loadMqttSettings reads [mqtt] from the whole parsed file on its own.
    c.mqtt = loadMqttSettings(config_, &mqttProblems);
    for (const QString& p : mqttProblems) {
      // The publisher's reader names the key first.
      const QString key = p.section(u' ', 0, 0);
      problem(lineOf(u"mqtt", key), QStringLiteral("[mqtt] ") + p);
    }
  }

  void checkSensor(const SensorConfig& s, const QString& section) {
    const QString prefix = section.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(section);
    if (s.alarmEnabled && s.min.isEmpty() && s.max.isEmpty())
      problem(lineOf(section, u"alarm", u"enabled"),
              prefix + QStringLiteral("[alarm] enabled=true needs min= and/or max="));
    // Only the limits are used here; the other arguments are fixed so that just min and max are
    // compared.
    const AlarmSettings alarm =
        AlarmSettings::fromTexts(s.alarmEnabled, s.min, s.max, true, {}, false, 0, QLocale::c());
    if (alarm.limits.inverted())
      problem(lineOf(section, u"alarm", u"max"),
              prefix + QStringLiteral("[alarm] max= must not be below min="));
    if (s.mailEnabled && (s.from.isEmpty() || s.to.isEmpty()))
      problem(lineOf(section, u"mail", u"enabled"),
              prefix + QStringLiteral("[mail] enabled=true needs from= and to="));
  }

  // Two sensors must not share what only one can have.
  void checkPair(const SensorConfig& a, const QString& aSection, const SensorConfig& b,
                 const QString& bSection) {
    const int line = sectionLines_.value(bSection);
    // Names are compared after topicSafe and without case. For example, two names that differ only
    // in case collide.
    if (topicSafe(a.name).compare(topicSafe(b.name), Qt::CaseInsensitive) == 0)
      problem(line,
              QStringLiteral("[%1] and [%2] would publish under one MQTT name; give them names that differ "
                             "in letters or digits")
                  .arg(aSection, bSection));
    // Two sensors with the same log mode and the same fileNameTitle share a file; logging off
    // never clashes.
    if (a.log != SensorConfig::Log::Off && a.log == b.log && fileNameTitle(a.title) == fileNameTitle(b.title))
      problem(lineOf(bSection, u"monitor", u"title"),
              QStringLiteral("[%1] would write the log file of [%2]; give it another title=")
                  .arg(bSection, aSection));
    // Two servers clash when their ports are equal.
    if (a.remote == SensorConfig::Remote::Server && b.remote == SensorConfig::Remote::Server &&
        a.remotePort == b.remotePort)
      problem(lineOf(bSection, u"monitor", u"remote_port"),
              QStringLiteral("[%1] remote_port=%2 is already [%3]'s")
                  .arg(bSection)
                  .arg(b.remotePort)
                  .arg(aSection));
  }

  QString file_;
  SettingsFile config_;
  QList<Section> sections_;
  QStringList sensorSections_;  // each sensor's section as written, in the order of out_.config.sensors
  // Each section's stored name maps to its header line.
  QHash<QString, int> sectionLines_;
  QList<int> listenLines_;  // each [http] listen= address's line
  QList<std::pair<int, QString>> problems_;
  ServiceConfigReading out_;
};

}  // namespace

// Each call uses a fresh Reader, since its fields build up as it reads.
ServiceConfigReading readServiceConfig(const QString& file, bool mustExist) {
  return Reader(file).read(mustExist);
}
