/*
 * Exercises the HTTP layer's pure functions without sockets: listen-address parsing, the one-hour
 * history ring, the metrics text, bearer-token checks, routing, the JSON API, the precision of
 * exported numbers, and the status page with its chart. The sensor helper builds a status that is
 * up and reading when given a Celsius value, and down with "can't read" otherwise. snapshotOf
 * wraps sensors with a fixed version and time, so outputs can be compared literally.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "http/HttpRouting.h"
#include "http/HttpSettings.h"
#include "http/JsonApi.h"
#include "http/Metrics.h"
#include "http/StatusPage.h"

namespace {

std::shared_ptr<SensorStatus> sensor(const QString& name, std::optional<double> celsius) {
  auto s = std::make_shared<SensorStatus>();
  s->name = name;
  s->title = name;
  s->source = QStringLiteral("hwmon:chip/temp1");
  s->celsius = celsius;
  // 48.5 °C gives 119.3 °F here, the value the JSON test expects.
  s->fahrenheit = celsius ? std::optional<double>(*celsius * 9 / 5 + 32) : std::nullopt;
  s->readCelsius = celsius;
  s->up = celsius.has_value();
  s->status = celsius ? QStringLiteral("reading") : QStringLiteral("can't read");
  s->readMsecs = celsius ? 1'700'000'000'000 : 0;
  return s;
}

StatusSnapshot snapshotOf(QList<std::shared_ptr<const SensorStatus>> sensors) {
  StatusSnapshot s;
  s.version = QStringLiteral("1.2");
  s.takenMsecs = 1'700'000'000'000;
  s.sensors = std::move(sensors);
  return s;
}

// Only IP literals with an explicit decimal port are accepted, with IPv6 in brackets. Loopback
// covers all of 127.x.x.x and ::1 but not the IPv4-mapped form, and a parsed address writes back
// exactly as typed.
TEST(ListenAddress, TakesIpLiteralsWithAPortAndKnowsLoopback) {
  const struct {
    const char* text;
    std::optional<ListenAddress> parsed;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:9107", ListenAddress{"127.0.0.1", 9107}, true},
      {"127.8.9.10:1", ListenAddress{"127.8.9.10", 1}, true},
      {"[::1]:9107", ListenAddress{"::1", 9107}, true},
      {"0.0.0.0:9107", ListenAddress{"0.0.0.0", 9107}, false},
      {"[::]:65535", ListenAddress{"::", 65535}, false},
      {"[::ffff:127.0.0.1]:80", ListenAddress{"::ffff:127.0.0.1", 80}, false},
      {"192.168.1.2:9107", ListenAddress{"192.168.1.2", 9107}, false},
      {"localhost:9107", std::nullopt, false},
      {"::1:9107", std::nullopt, false},
      {"127.0.0.1:", std::nullopt, false},
      {"127.0.0.1:+80", std::nullopt, false},
      {"127.0.0.1:65536", std::nullopt, false},
      {"[::1]9107", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto parsed = parseListenAddress(QString::fromLatin1(c.text));
    EXPECT_EQ(parsed, c.parsed) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->loopback(), c.loopback) << c.text;
      EXPECT_EQ(parsed->text(), QString::fromLatin1(c.text)) << "written back as given";
    }
  }
}

// The ring's size stops at Capacity while 7200 readings are added, and lastHour counts back one
// hour from the time it is given. Every hundredth reading is a failed read, so the hour starts on
// a gap at i = 3600, followed by 3601.0.
TEST(HistoryRing, KeepsTheLastHourInBoundedMemory) {
  HistoryRing ring;
  const qint64 start = 1'000'000'000;
  // Two hours at one reading a second: the ring holds its capacity, and the
  // last hour is what is given.
  for (qint64 i = 0; i < 7200; ++i)
    ring.add({start + i * 1000, i % 100 == 0 ? std::nullopt : std::optional<double>(double(i))});
  EXPECT_EQ(ring.size(), HistoryRing::Capacity);
  const qint64 now = start + 7199 * 1000;
  const auto hour = ring.lastHour(now);
  ASSERT_EQ(hour.size(), 3600u);
  EXPECT_EQ(hour.front().msecs, start + 3600 * 1000);
  EXPECT_EQ(hour.back().msecs, now);
  EXPECT_FALSE(hour[0].celsius.has_value()) << "a failed read stays a gap";
  EXPECT_EQ(hour[1].celsius, 3601.0);
  // Readings older than an hour are not given even when the ring still holds them.
  EXPECT_EQ(ring.lastHour(now + 1800 * 1000).size(), 1800u);
  EXPECT_TRUE(HistoryRing().lastHour(now).empty());
}

// Backslash, double quote and newline are escaped with a backslash, as the Prometheus text format
// requires; any other character, non-ASCII included, passes unchanged.
TEST(Metrics, EscapesLabelValuesAsTheTextFormatSays) {
  const struct {
    QString raw, escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a \"quoted\" name", "a \\\"quoted\\\" name"},
      {"C:\\temp\\", "C:\\\\temp\\\\"},
      {"two\nlines", "two\\nlines"},
      {"°C ünïcode", "°C ünïcode"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::escapeLabel(c.raw), c.escaped);
}

// The name holds a quote and a backslash, so escaping shows in every sample's label set; the two
// sensors differ in up state, failure count and alarm.
TEST(Metrics, EachFamilyHasHelpAndTypeAndEachSensorItsSamples) {
  auto hot = sensor(QStringLiteral("rack \"A\"\\1"), 48.5);
  hot->alarmEnabled = true;
  hot->alarmActive = true;
  hot->maxCelsius = 40;
  hot->readFailures = 3;
  auto lost = sensor(QStringLiteral("lost"), std::nullopt);
  lost->readFailures = 7;
  lost->minCelsius = 5;  // the alarm is off: no threshold sample
  StatusSnapshot snapshot = snapshotOf({hot, lost});
  snapshot.notices.mailSent = 2;
  snapshot.notices.mailFailed = 1;
  const QString text = QString::fromUtf8(http::metricsText(snapshot));
  const QString a = QStringLiteral("sensor=\"rack \\\"A\\\"\\\\1\",source=\"hwmon:chip/temp1\"");
  const QString b = QStringLiteral("sensor=\"lost\",source=\"hwmon:chip/temp1\"");
  // Each expected line must appear as a whole line of the output, so a prefix match is not enough;
  // notice counters appear for both channels even at zero.
  for (const QString& line : {
           QStringLiteral("ostrela_build_info{version=\"1.2\"} 1"),
           QStringLiteral("ostrela_temperature_celsius{%1} 48.5").arg(a),
           QStringLiteral("ostrela_reading_timestamp_seconds{%1} 1700000000").arg(a),
           QStringLiteral("ostrela_up{%1} 1").arg(a),
           QStringLiteral("ostrela_up{%1} 0").arg(b),
           QStringLiteral("ostrela_read_failures_total{%1} 3").arg(a),
           QStringLiteral("ostrela_read_failures_total{%1} 7").arg(b),
           QStringLiteral("ostrela_alarm_active{%1} 1").arg(a),
           QStringLiteral("ostrela_alarm_active{%1} 0").arg(b),
           QStringLiteral("ostrela_alarm_threshold_celsius{%1,bound=\"max\"} 40").arg(a),
           QStringLiteral("ostrela_notices_sent_total{channel=\"mail\"} 2"),
           QStringLiteral("ostrela_notices_sent_total{channel=\"webhook\"} 0"),
           QStringLiteral("ostrela_notices_failed_total{channel=\"mail\"} 1"),
           QStringLiteral("ostrela_notices_failed_total{channel=\"webhook\"} 0"),
       })
    EXPECT_TRUE(text.split(u'\n').contains(line)) << line.toStdString() << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("ostrela_temperature_celsius{%1}").arg(b)))
      << "no value, no sample";
  EXPECT_FALSE(text.contains(QStringLiteral("bound=\"min\""))) << "a disabled alarm's limits are not said";
  // Each of these families must carry both its HELP and its TYPE comment line.
  for (const char* family : {"ostrela_build_info", "ostrela_temperature_celsius", "ostrela_up",
                             "ostrela_read_failures_total", "ostrela_notices_failed_total"}) {
    EXPECT_TRUE(text.contains(QStringLiteral("# HELP %1 ").arg(QLatin1String(family)))) << family;
    EXPECT_TRUE(text.contains(QStringLiteral("# TYPE %1 ").arg(QLatin1String(family)))) << family;
  }
  EXPECT_TRUE(text.endsWith(u'\n'));
}

// The scheme is matched without regard to case and extra spaces around the token are allowed, but
// the token itself must match whole and in the same case; a Basic header or a bare token fails.
TEST(Bearer, MatchesOnlyTheWholeToken) {
  const QByteArray token = "s3cret-token";
  const struct {
    QByteArray header;
    bool ok;
  } cases[] = {
      {"Bearer s3cret-token", true},
      {"bearer s3cret-token", true},
      {"Bearer  s3cret-token ", true},
      {"Bearer s3cret-toke", false},
      {"Bearer s3cret-token2", false},
      {"Bearer S3cret-token", false},
      {"Basic czNjcmV0LXRva2Vu", false},
      {"s3cret-token", false},
      {"Bearer ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http::bearerMatches(c.header, token), c.ok) << c.header.toStdString();
  EXPECT_FALSE(http::bearerMatches("Bearer ", "")) << "no token is never a match";
}

// Each request gives method, path, sensor query, authorization and header count, here with no
// token configured. Only the exact paths answer. Doubled or trailing slashes, dot segments and the
// empty path get 404, other methods get 405 with an Allow header, and every error body is JSON
// with a string error field.
TEST(Routing, AnswersItsFourPathsAndNothingElse) {
  const StatusSnapshot snapshot = snapshotOf({sensor(QStringLiteral("cpu"), 48.5)});
  const struct {
    QByteArray method;
    QString path;
    QString sensor;
    int status;
    QByteArray type;
  } cases[] = {
      {"GET", "/metrics", {}, 200, "text/plain; version=0.0.4; charset=utf-8"},
      {"HEAD", "/metrics", {}, 200, "text/plain; version=0.0.4; charset=utf-8"},
      {"GET", "/api/v1/sensors", {}, 200, "application/json; charset=utf-8"},
      {"GET", "/api/v1/history", "cpu", 200, "application/json; charset=utf-8"},
      {"GET", "/api/v1/history", "gpu", 404, "application/json; charset=utf-8"},
      {"GET", "/api/v1/history", {}, 400, "application/json; charset=utf-8"},
      {"GET", "/", {}, 200, "text/html; charset=utf-8"},
      {"POST", "/metrics", {}, 405, "application/json; charset=utf-8"},
      {"DELETE", "/", {}, 405, "application/json; charset=utf-8"},
      {"GET", "//metrics", {}, 404, "application/json; charset=utf-8"},
      {"GET", "/../metrics", {}, 404, "application/json; charset=utf-8"},
      {"GET", "/api/v1/../../etc/passwd", {}, 404, "application/json; charset=utf-8"},
      {"GET", "/metrics/", {}, 404, "application/json; charset=utf-8"},
      {"GET", "/index.html", {}, 404, "application/json; charset=utf-8"},
      {"GET", "", {}, 404, "application/json; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const http::Response r = http::respond({c.method, c.path, c.sensor, {}, 3}, snapshot, {});
    EXPECT_EQ(r.status, c.status) << c.method.toStdString() << " " << c.path.toStdString();
    EXPECT_EQ(r.contentType, c.type) << c.path.toStdString();
    // Every response, error or not, carries a Content-Security-Policy and nosniff, and none
    // carries a CORS header.
    EXPECT_FALSE(r.header("Content-Security-Policy").isEmpty()) << c.path.toStdString();
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(r.header("Access-Control-Allow-Origin").isEmpty()) << "no CORS at all";
    if (c.status == 405) {
      EXPECT_EQ(r.header("Allow"), "GET, HEAD");
    }
    if (c.status >= 400) {
      const QJsonDocument error = QJsonDocument::fromJson(r.body);
      EXPECT_TRUE(error.object().value("error").isString()) << r.body.toStdString();
    }
  }
  // The status page's policy admits its inline script only by sha256 hash.
  EXPECT_TRUE(http::respond({"GET", "/", {}, {}, 0}, snapshot, {})
                  .header("Content-Security-Policy")
                  .contains("script-src 'sha256-"));
}

// A wrong token gets 401 on every path, even an unknown one, so the check comes before routing,
// and the body holds no reading.
TEST(Routing, AskedForATokenRefusesEveryoneWithoutIt) {
  const StatusSnapshot snapshot = snapshotOf({sensor(QStringLiteral("cpu"), 48.5)});
  const QByteArray token = "tok";
  for (const QString& path : {QStringLiteral("/"), QStringLiteral("/metrics"), QStringLiteral("/nowhere")}) {
    const http::Response refused = http::respond({"GET", path, {}, "Bearer nope", 2}, snapshot, token);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.header("WWW-Authenticate"), "Bearer realm=\"Ostrela\"");
    EXPECT_FALSE(refused.body.contains("48.5"));
  }
  EXPECT_EQ(http::respond({"GET", "/metrics", {}, "Bearer tok", 2}, snapshot, token).status, 200);
  // Even with the right token, a header count above MaxHeaders gets 431.
  EXPECT_EQ(
      http::respond({"GET", "/metrics", {}, "Bearer tok", http::MaxHeaders + 1}, snapshot, token).status,
      431);
}

// setLimits takes a minimum, a maximum and whether they are in Celsius; a 40 °C maximum also goes
// out as 104 °F, and an unset minimum as null. The time field is an ISO 8601 UTC string with
// milliseconds, and null for a sensor that never read.
TEST(JsonApi, SensorsAndHistoryCarryWhatAClientNeeds) {
  auto cpu = sensor(QStringLiteral("cpu"), 48.5);
  cpu->alarmEnabled = true;
  cpu->setLimits(std::nullopt, 40, true);
  cpu->alarmActive = true;
  cpu->history = {{1'699'999'999'000, 48.0}, {1'700'000'000'000, std::nullopt}};
  const StatusSnapshot snapshot = snapshotOf({cpu, sensor(QStringLiteral("gpu"), std::nullopt)});
  const QJsonArray sensors =
      QJsonDocument::fromJson(http::sensorsJson(snapshot)).object()["sensors"].toArray();
  ASSERT_EQ(sensors.size(), 2);
  const QJsonObject a = sensors[0].toObject();
  EXPECT_EQ(a["name"].toString(), "cpu");
  EXPECT_EQ(a["celsius"].toDouble(), 48.5);
  EXPECT_EQ(a["fahrenheit"].toDouble(), 119.3);
  EXPECT_EQ(a["shown"].toString(), "48.50 °C");
  EXPECT_EQ(a["status"].toString(), "reading");
  EXPECT_EQ(a["time"].toString(), "2023-11-14T22:13:20.000Z");
  EXPECT_TRUE(a["alarm"]["active"].toBool());
  EXPECT_EQ(a["alarm"]["max_celsius"].toDouble(), 40);
  EXPECT_EQ(a["alarm"]["max_fahrenheit"].toDouble(), 104);
  EXPECT_TRUE(a["alarm"]["min_celsius"].isNull());
  const QJsonObject b = sensors[1].toObject();
  EXPECT_TRUE(b["celsius"].isNull());
  EXPECT_TRUE(b["time"].isNull());
  EXPECT_FALSE(b["up"].toBool());

  // History points keep a failed read as a null celsius rather than dropping it.
  const QJsonObject history = QJsonDocument::fromJson(http::historyJson(*cpu)).object();
  EXPECT_EQ(history["sensor"].toString(), "cpu");
  const QJsonArray points = history["points"].toArray();
  ASSERT_EQ(points.size(), 2);
  EXPECT_EQ(points[0]["celsius"].toDouble(), 48.0);
  EXPECT_TRUE(points[1]["celsius"].isNull());
}

// A hwmon file's 21312 is 21.312 °C: dashboards get it whole, people see it
// rounded to the decimals the sensor shows.
TEST(Exported, TheReadingGoesOutAtTheSensorsPrecisionBesideTheShownValue) {
  // celsius is the shown value and readCelsius the raw one. Metrics, the API and the history all
  // use the raw 21.312, and Fahrenheit is derived from it: 21.312·9/5+32 = 70.3616. The fahrenheit
  // field's 70.36 comes out only as shown_fahrenheit.
  auto rack = sensor(QStringLiteral("rack"), 21.31);
  rack->readCelsius = 21312 / 1000.0;
  rack->fahrenheit = 70.36;
  rack->history = {{1'700'000'000'000, 21312 / 1000.0}};
  const StatusSnapshot snapshot = snapshotOf({rack});

  const QStringList metrics = QString::fromUtf8(http::metricsText(snapshot)).split(u'\n');
  EXPECT_TRUE(metrics.contains(
      QStringLiteral("ostrela_temperature_celsius{sensor=\"rack\",source=\"hwmon:chip/temp1\"} 21.312")))
      << metrics.join(u'\n').toStdString();

  const QJsonObject api =
      QJsonDocument::fromJson(http::sensorsJson(snapshot)).object()["sensors"].toArray()[0].toObject();
  EXPECT_EQ(api["celsius"].toDouble(), 21.312);
  EXPECT_EQ(api["fahrenheit"].toDouble(), 70.3616);
  EXPECT_EQ(api["shown_celsius"].toDouble(), 21.31);
  EXPECT_EQ(api["shown_fahrenheit"].toDouble(), 70.36);
  EXPECT_EQ(api["shown"].toString(), "21.31 °C");
  const QJsonArray points = QJsonDocument::fromJson(http::historyJson(*rack)).object()["points"].toArray();
  ASSERT_EQ(points.size(), 1);
  EXPECT_EQ(points[0]["celsius"].toDouble(), 21.312);
}

// Every number in a text, as written: digits with an optional fraction and exponent.
QStringList numbersIn(const QByteArray& text) {
  static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?"));
  QStringList out;
  for (const auto& m : number.globalMatch(QString::fromUtf8(text))) out.append(m.captured());
  return out;
}

// Drops the exponent, sign and point, then leading and trailing zeros, so "-0.0120e3" becomes
// "00120", then "12", giving two digits.
int significantDigits(QString number) {
  number.remove(QRegularExpression(QStringLiteral("[eE].*$")));
  number.remove(u'-').remove(u'.');
  while (number.startsWith(u'0')) number.remove(0, 1);
  while (number.endsWith(u'0')) number.chop(1);
  return int(number.size());
}

// Limits typed in either unit and readings whose conversion lands between two
// binary numbers: every exported number is the decimal it stands for.
TEST(Exported, NoNumberCarriesTheArithmeticsError) {
  // The first sensor's limits were typed in Fahrenheit, so its Celsius limits are converted:
  // (10.4-32)·5/9 = -12 and (50.9-32)·5/9 = 10.5. The second sensor's Celsius limits, -12 and 37,
  // become 10.4 and 98.6 °F.
  auto typedInFahrenheit = sensor(QStringLiteral("f"), 37);
  typedInFahrenheit->fahrenheitShown = true;
  typedInFahrenheit->alarmEnabled = true;
  typedInFahrenheit->setLimits(10.4, 50.9, false);
  auto typedInCelsius = sensor(QStringLiteral("c"), 21.31);
  typedInCelsius->readCelsius = 21.312;
  typedInCelsius->alarmEnabled = true;
  typedInCelsius->setLimits(-12, 37, true);
  typedInCelsius->history = {{1'700'000'000'000, 21.312}};
  const StatusSnapshot snapshot = snapshotOf({typedInFahrenheit, typedInCelsius});

  const QByteArray json = http::sensorsJson(snapshot);
  const QJsonArray sensors = QJsonDocument::fromJson(json).object()["sensors"].toArray();
  ASSERT_EQ(sensors.size(), 2);
  const struct {
    int sensor;
    const char* field;
    double value;
  } cases[] = {
      {0, "min_fahrenheit", 10.4}, {0, "min_celsius", -12},     {0, "max_fahrenheit", 50.9},
      {0, "max_celsius", 10.5},    {1, "min_fahrenheit", 10.4}, {1, "min_celsius", -12},
      {1, "max_fahrenheit", 98.6}, {1, "max_celsius", 37},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sensors[c.sensor]["alarm"][c.field].toDouble(), c.value) << c.sensor << " " << c.field;
  EXPECT_EQ(sensors[0]["fahrenheit"].toDouble(), 98.6);
  EXPECT_EQ(sensors[1]["fahrenheit"].toDouble(), 70.3616);

  const QByteArray metrics = http::metricsText(snapshot);
  // The metrics threshold for the Fahrenheit-typed sensor is its Celsius value, printed as exactly
  // -12.
  EXPECT_TRUE(metrics.contains("sensor=\"f\",source=\"hwmon:chip/temp1\",bound=\"min\"} -12\n"))
      << metrics.toStdString();
  // A double round-trips fifteen significant decimal digits, so a longer number means conversion
  // noise reached the output.
  for (const QByteArray& text : {json, metrics, http::historyJson(*typedInCelsius)})
    for (const QString& n : numbersIn(text))
      EXPECT_LE(significantDigits(n), 15) << n.toStdString() << " in\n" << text.toStdString();
}

// The name carries HTML markup, which must appear escaped. The hot sensor shows in °F with one
// decimal: 48.5 °C as 119.3 °F and its 40 °C maximum as 104.0 °F. Its 120 readings, 30 s apart,
// fill the hour. The unreadable sensor gets a chart frame but no line, and nothing loads from
// another host.
TEST(StatusPage, ShowsEveryCardAsPlainTextAndAChartOfTheHour) {
  auto hot = sensor(QStringLiteral("<b>rack</b> & co"), 48.5);
  hot->fahrenheitShown = true;
  hot->decimals = 1;
  hot->alarmEnabled = true;
  hot->alarmActive = true;
  hot->maxCelsius = 40;
  for (int i = 0; i < 120; ++i) hot->history.push_back({1'700'000'000'000 - i * 30'000, 40.0 + i % 10});
  auto cold = sensor(QStringLiteral("cellar"), std::nullopt);
  const QString page = QString::fromUtf8(http::statusPage(snapshotOf({hot, cold})));
  EXPECT_TRUE(page.contains("&lt;b&gt;rack&lt;/b&gt; &amp; co"));
  EXPECT_FALSE(page.contains("<b>rack"));
  EXPECT_TRUE(page.contains("119.3 °F")) << "in the sensor's own unit";
  EXPECT_TRUE(page.contains("ALARM: above the maximum"));
  EXPECT_TRUE(page.contains("max 104.0 °F"));
  EXPECT_TRUE(page.contains("can't read"));
  EXPECT_TRUE(page.contains("Alarm off"));
  EXPECT_EQ(page.count("<svg"), 2);
  EXPECT_EQ(page.count("class=\"plot\""), 1) << "the sensor without readings has no line";
  EXPECT_FALSE(page.contains("http://")) << "nothing from elsewhere";
  EXPECT_FALSE(page.contains("https://"));
}

// The readings are out of time order. The gap 1500 s back splits the line in two, and the point
// 4000 s back falls outside the chart's hour.
TEST(StatusPage, AFailedReadBreaksTheChartsLine) {
  auto s = sensor(QStringLiteral("cpu"), 40);
  const qint64 now = 1'700'000'000'000;
  s->history = {{now - 3000'000, 40.0}, {now - 2000'000, 41.0}, {now - 1500'000, std::nullopt},
                {now - 1000'000, 42.0}, {now - 10'000, 43.0},   {now - 4000'000, 99.0}};
  const QString chart = http::historyChart(*s, now);
  EXPECT_EQ(chart.count("class=\"plot\""), 2);
  EXPECT_FALSE(chart.contains(">99.0<")) << "older than an hour: not drawn";
}

}  // namespace
