// The service's HTTP face as its clients meet it: a real Prometheus server and
// promtool, the JSON API, hostile clients, and the status page in Chromium.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>

#include "service/ServiceProgram.h"
#include "support/FreePort.h"
#include "support/MailTestPeers.h"
#include "support/RawHttp.h"

namespace {

// Fixture that runs the service binary against a fake sysfs tree and talks to it over loopback.
// gtest builds a new fixture for each test, so each test gets its own port. The helpers read the
// JSON API in a form that polling lambdas inside qWaitFor can retry.
class HttpService : public ServiceHome {
 protected:
  // The service on the fake tree with `config`, once it says it serves on `port`.
  void startService(Program& program, const QString& config) {
    // The config must exist before start, since the process is given configFile() on its command
    // line.
    writeConfig(config);
    // Points the service at the directory tree that addChip fills, so its readings come from those
    // files.
    program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
    program.start({"--headless", "--config", configFile()});
    // Blocks until the service announces its address on stderr, so callers can send requests at
    // once. An ASSERT inside a helper only returns from the helper, so the calling test keeps
    // running after this fails.
    ASSERT_TRUE(program.waitForErr(QStringLiteral("HTTP: serving on 127.0.0.1:%1").arg(port)))
        << program.err().toStdString();
  }
  // Two thermometers: cpu at 41 °C, and one whose name needs escaping at 52 °C.
  QString twoSensors(const QString& extra = {}) {
    // Values are in millidegrees: 41000 is read back as 41 °C and 52000 as 52 °C. Chip indices 0
    // and 1 keep the two chips apart.
    cpuFile = addChip(0, "coretemp", "41000");
    diskFile = addChip(1, "nvme", "52000");
    // The global max=45 applies to cpu. The disk section clears max with an empty value and sets
    // min=10, which the API test reads back as a null max and a min of 10. `extra` is appended
    // after the [http] lines, so its keys fall in that section, for example token_file.
    return QStringLiteral(
               "[monitor]\ninput=C\n[alarm]\nenabled=true\nunit=C\nmax=45\n"
               "[sensor cpu]\nsource=hwmon:coretemp\n"
               "[sensor %1]\nsource=hwmon:nvme\nmax=\nmin=10\n"
               "[http]\nlisten=127.0.0.1:%2\n")
               .arg(disk)
               .arg(port) +
           extra;
  }
  // A non-200 reply is a non-fatal failure. A body that is not valid JSON gives an empty object,
  // so a polling lambda sees no data and tries again.
  QJsonObject json(const QByteArray& path, const QByteArray& headers = {}) {
    const rawhttp::Reply r = rawhttp::get(port, path, headers);
    EXPECT_EQ(r.status, 200) << path.toStdString() << r.body.toStdString();
    return QJsonDocument::fromJson(r.body).object();
  }
  // The sensors' values by name, from the JSON API.
  std::map<QString, double> values() {
    std::map<QString, double> out;
    // Sensors whose celsius is null are skipped, so a map of size 2 means both sensors have a
    // reading.
    for (const QJsonValue s : json("/api/v1/sensors")["sensors"].toArray())
      if (!s["celsius"].isNull()) out[s["name"].toString()] = s["celsius"].toDouble();
    return out;
  }

  // Fixed for the life of the fixture; startService, the config text and every request use it.
  quint16 port = freeLoopbackPort();
  // The quotes, backslash and spaces make this name test label escaping in /metrics and
  // percent-encoding in the history query.
  QString disk = QStringLiteral("disk \"A\" \\ 2");
  // Paths returned by addChip. Tests rewrite these files to change a reading.
  QString cpuFile, diskFile;
};

// promtool finds nothing to say about the metrics, and a real Prometheus
// scrapes both sensors with the tree's values.
TEST_F(HttpService, PrometheusScrapesBothSensors) {
  Program program(home);
  startService(program, twoSensors());
  // The process's memory maps show which shared libraries it has loaded.
  const QString maps = program.maps();
  ASSERT_TRUE(maps.contains("libmicrohttpd")) << "the module is loaded";
  EXPECT_FALSE(maps.contains("libQt6Gui"));
  EXPECT_FALSE(maps.contains("libQt6Network")) << "serving needs no Qt Network";

  QByteArray metrics;
  // Polls /metrics until both series appear. The disk label must have each quote and backslash
  // escaped with a backslash, as the Prometheus text format requires.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        metrics = rawhttp::get(port, "/metrics").body;
        return metrics.contains("ostrela_temperature_celsius{sensor=\"cpu\"") &&
               metrics.contains("ostrela_temperature_celsius{sensor=\"disk \\\"A\\\" \\\\ 2\"");
      },
      20000))
      << metrics.toStdString();
  QProcess promtool;
  // promtool reads the exposition from stdin. Closing the write channel ends its input so it can
  // finish.
  promtool.start(QStringLiteral("promtool"), {"check", "metrics"});
  ASSERT_TRUE(promtool.waitForStarted(10000));
  promtool.write(metrics);
  promtool.closeWriteChannel();
  ASSERT_TRUE(promtool.waitForFinished(60000));
  EXPECT_EQ(promtool.exitCode(), 0);
  // Exit code 0 with no output means promtool found nothing to report.
  EXPECT_EQ(promtool.readAll().trimmed(), "") << metrics.toStdString();

  QTemporaryDir storage;
  const quint16 prometheusPort = freeLoopbackPort();
  const QString config = storage.filePath(QStringLiteral("prometheus.yml"));
  // A one-second scrape interval lets the query below see samples quickly.
  put(config, QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                             "scrape_configs:\n  - job_name: ostrela\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:%1']\n")
                  .arg(port)
                  .toUtf8());
  QProcess prometheus;
  // Merged channels keep Prometheus's log in one stream, which is printed if the wait fails.
  prometheus.setProcessChannelMode(QProcess::MergedChannels);
  prometheus.start(
      QStringLiteral("prometheus"),
      {"--config.file=" + config, "--storage.tsdb.path=" + storage.filePath(QStringLiteral("data")),
       QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort)});
  ASSERT_TRUE(prometheus.waitForStarted(10000));
  std::map<QString, QString> scraped;
  // Asks Prometheus's query API until the result holds a sample for each sensor label. The map is
  // cleared on each round so a partial earlier answer does not count.
  const bool both = QTest::qWaitFor(
      [&] {
        const rawhttp::Reply r =
            rawhttp::exchange(prometheusPort,
                              "GET /api/v1/query?query=ostrela_temperature_celsius HTTP/1.1\r\nHost: x\r\n"
                              "Connection: close\r\n\r\n",
                              5000);
        scraped.clear();
        for (const QJsonValue v : QJsonDocument::fromJson(r.body)["data"]["result"].toArray())
          scraped[v["metric"]["sensor"].toString()] = v["value"][1].toString();
        return scraped.size() == 2;
      },
      90000);
  // Prometheus is killed before the ASSERT below, so a failure does not leave it running.
  prometheus.kill();
  prometheus.waitForFinished(10000);
  ASSERT_TRUE(both) << prometheus.readAll().toStdString();
  EXPECT_EQ(scraped["cpu"], "41");
  EXPECT_EQ(scraped[disk], "52");
  // SIGTERM must end the service with exit code 0.
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// The JSON API follows the files, keeps the history, and says what it has not.
TEST_F(HttpService, TheApiFollowsTheSensorsAndKeepsTheirHour) {
  // A live SMTP peer lets the [mail] section point at a server that answers.
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  Program program(home);
  startService(program,
               twoSensors() + QStringLiteral("[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\n"
                                             "to=ops@ostrela.test\n")
                                  .arg(smtp.hostAndPort()));
  // Waits until both readings match the tree: 41000 and 52000 millidegrees.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return values() == std::map<QString, double>{{"cpu", 41}, {disk, 52}};
      },
      20000));
  const QJsonArray sensors = json("/api/v1/sensors")["sensors"].toArray();
  ASSERT_EQ(sensors.size(), 2);
  // Sensors come back in config order: cpu first, then disk.
  EXPECT_EQ(sensors[0]["source"].toString(), "hwmon:coretemp");
  EXPECT_EQ(sensors[0]["shown"].toString(), "41.00 °C");
  EXPECT_EQ(sensors[0]["alarm"]["max_celsius"].toDouble(), 45);
  EXPECT_TRUE(sensors[1]["alarm"]["max_celsius"].isNull());
  EXPECT_EQ(sensors[1]["alarm"]["min_celsius"].toDouble(), 10);

  // 47500 millidegrees is 47.5 °C, above the max of 45, so the cpu alarm must become active.
  put(cpuFile, "47500\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return values()["cpu"] == 47.5; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return json("/api/v1/sensors")["sensors"][0]["alarm"]["active"].toBool(); }, 20000));

  // The name is percent-encoded because it contains quotes, spaces and a backslash.
  const QJsonArray points =
      json("/api/v1/history?sensor=" + QUrl::toPercentEncoding(disk))["points"].toArray();
  ASSERT_GE(points.size(), 1);
  EXPECT_EQ(points.last()["celsius"].toDouble(), 52);
  const QJsonArray cpuPoints = json("/api/v1/history?sensor=cpu")["points"].toArray();
  // The cpu history keeps the first reading and the later one, oldest first.
  EXPECT_EQ(cpuPoints.first()["celsius"].toDouble(), 41);
  EXPECT_EQ(cpuPoints.last()["celsius"].toDouble(), 47.5);

  // An unknown sensor gets a JSON 404 with an error field.
  const rawhttp::Reply unknown = rawhttp::get(port, "/api/v1/history?sensor=gpu");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(QJsonDocument::fromJson(unknown.body)["error"].toString(), "no such sensor");
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// Beyond loopback without a token or allow_anyone, the service does not start.
TEST_F(HttpService, AnOpenAddressWithoutATokenIsRefused) {
  Program program(home);
  writeConfig(QStringLiteral("[monitor]\nsource=simulated\n[http]\nlisten=127.0.0.1:%1\nlisten=0.0.0.0:%1\n")
                  .arg(port));
  program.start({"--headless", "--config", configFile()});
  // A refused config makes the process exit with 2 instead of serving.
  EXPECT_EQ(program.waitForExit(), 2);
  EXPECT_TRUE(
      program.err().contains(configFile() + QStringLiteral(":5: [http] listen=0.0.0.0:%1 is reachable "
                                                           "from other machines")
                                                .arg(port)))
      << program.err().toStdString();
}

// [http] added by a reload starts the server then, and only then the module is mapped.
TEST_F(HttpService, AReloadStartsAndMovesTheServer) {
  const QString config = twoSensors();
  // Cuts the config just before [http], keeping the sensors and alarm sections.
  const QString withoutHttp = config.left(config.indexOf(QStringLiteral("[http]")));
  Program program(home);
  writeConfig(withoutHttp);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  // Waiting for readings first shows the service is running before checking that no HTTP library
  // is mapped.
  ASSERT_TRUE(program.waitForReadings(2)) << program.err().toStdString();
  EXPECT_FALSE(program.maps().contains("libmicrohttpd"));
  // Status 0 means no HTTP reply came back, because nothing accepted the connection.
  EXPECT_EQ(rawhttp::get(port, "/metrics").status, 0) << "nothing listens";

  writeConfig(config);
  // SIGHUP makes the service read the config again.
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr(QStringLiteral("HTTP: serving on 127.0.0.1:%1").arg(port)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return values().size() == 2; }, 20000));

  const quint16 moved = freeLoopbackPort();
  // The same config on a new port, so the reload must bind anew.
  writeConfig(withoutHttp + QStringLiteral("[http]\nlisten=127.0.0.1:%1\n").arg(moved));
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr(QStringLiteral("HTTP: serving on 127.0.0.1:%1").arg(moved)));
  EXPECT_EQ(rawhttp::get(moved, "/metrics").status, 200);
  EXPECT_EQ(rawhttp::get(port, "/metrics").status, 0) << "the old address is let go";
  EXPECT_TRUE(rawhttp::get(moved, "/metrics").body.contains("ostrela_temperature_celsius{sensor=\"cpu\""))
      << "readings from before the move are kept";
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A client that misbehaves gets its error or is closed; the others are served
// meanwhile, and readings go on.
TEST_F(HttpService, HostileRequestsGetTheirErrorAndScrapesGoOn) {
  const QString tokenFile = home.filePath(QStringLiteral("token"));
  put(tokenFile, "good-token\n");
  // The token file is made owner-only before the service reads it.
  QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner);
  Program program(home);
  startService(program, twoSensors(QStringLiteral("token_file=%1\n").arg(tokenFile)));
  const QByteArray auth = "Authorization: Bearer good-token\r\n";
  const QByteArray host = "Host: 127.0.0.1\r\n";
  QByteArray manyHeaders;
  // A hundred small headers reach a header-count limit without reaching a size limit.
  for (int i = 0; i < 100; ++i) manyHeaders += "X-Header-" + QByteArray::number(i) + ": v\r\n";

  // Stands for a connection that ended without a parsable status.
  constexpr int Closed = 0;
  const struct Case {
    const char* what;
    QByteArray request;  // sent at once
    bool slow;           // then one more byte each half second
    // Any listed status passes, since an oversized or malformed request may be answered with
    // different codes or by closing the connection.
    QList<int> outcomes;
  } cases[] = {
      {"huge header",
       "GET /metrics HTTP/1.1\r\n" + host + auth + "X-Big: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n",
       false,
       {431, 413, 414, 400, Closed}},
      {"many headers", "GET /metrics HTTP/1.1\r\n" + host + auth + manyHeaders + "\r\n", false, {431}},
      {"slow client", "GET /metrics HTTP/1.1\r\n" + host, true, {Closed, 408}},
      {"idle client", "", false, {Closed, 408}},
      {"no token", "GET /metrics HTTP/1.1\r\n" + host + "\r\n", false, {401}},
      {"bad token",
       "GET /metrics HTTP/1.1\r\n" + host + "Authorization: Bearer good-tokeN\r\n\r\n",
       false,
       {401}},
      {"dot segments", "GET /../metrics HTTP/1.1\r\n" + host + auth + "\r\n", false, {404, 400}},
      {"encoded dots", "GET /%2e%2e/metrics HTTP/1.1\r\n" + host + auth + "\r\n", false, {404, 400}},
      {"double slash", "GET //metrics HTTP/1.1\r\n" + host + auth + "\r\n", false, {404}},
      {"file path", "GET /etc/passwd HTTP/1.1\r\n" + host + auth + "\r\n", false, {404}},
      {"encoded nul", "GET /metrics%00 HTTP/1.1\r\n" + host + auth + "\r\n", false, {404, 400}},
      {"absolute form",
       "GET http://evil.example/metrics HTTP/1.1\r\n" + host + auth + "\r\n",
       false,
       {404, 400}},
      {"post", "POST /metrics HTTP/1.1\r\n" + host + auth + "Content-Length: 5\r\n\r\nhello", false, {405}},
      {"body on get",
       "GET /metrics HTTP/1.1\r\n" + host + auth + "Content-Length: 5\r\n\r\nhello",
       false,
       {413}},
      {"garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", false, {400, Closed}},
  };
  // The vector is sized once and never grows, so the references to each Client captured by the
  // lambdas stay valid.
  struct Client {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray bytes;
    bool closed = false;
  };
  std::vector<Client> clients(std::size(cases));
  QTimer trickle;
  trickle.setInterval(500);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Client& c = clients[i];
    // readyRead and disconnected are only delivered while events are processed, as they are inside
    // qWaitFor.
    QObject::connect(c.socket.get(), &QTcpSocket::readyRead, [&c] { c.bytes += c.socket->readAll(); });
    QObject::connect(c.socket.get(), &QTcpSocket::disconnected, [&c] { c.closed = true; });
    c.socket->connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(c.socket->waitForConnected(10000)) << cases[i].what;
    c.socket->write(cases[i].request);
    // The slow client never ends its headers. One byte every 500 ms keeps the connection busy, so
    // only a limit on total header time can end it.
    if (cases[i].slow)
      QObject::connect(&trickle, &QTimer::timeout, c.socket.get(), [&c] { c.socket->write("X"); });
  }
  trickle.start();
  // Taken now, to check afterwards that the service kept sampling while the hostile clients were
  // connected.
  const qsizetype readingsBefore = program.readings().size();
  // While they wait to be closed, scrapes are answered.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rawhttp::get(port, "/metrics", auth).status, 200);
  const auto outcome = [](const Client& c) { return rawhttp::parse(c.bytes, c.closed).status; };
  // Settled once every client is either closed or has received a parsable status.
  const bool settled = QTest::qWaitFor(
      [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [&](const Client& c) { return c.closed || outcome(c) != Closed; });
      },
      60000);
  trickle.stop();
  for (std::size_t i = 0; i < clients.size(); ++i)
    EXPECT_TRUE(cases[i].outcomes.contains(outcome(clients[i])))
        << cases[i].what << ": " << outcome(clients[i]) << " " << clients[i].bytes.left(200).toStdString();
  EXPECT_TRUE(settled);
  // Without a token the reply must carry a Bearer challenge and no metric data.
  const rawhttp::Reply refused = rawhttp::get(port, "/metrics");
  EXPECT_EQ(refused.header("WWW-Authenticate"), "Bearer realm=\"Ostrela\"");
  EXPECT_FALSE(refused.body.contains("ostrela_temperature_celsius"));
  const rawhttp::Reply page = rawhttp::get(port, "/", auth);
  EXPECT_EQ(page.status, 200);
  // The status page is sent with a restrictive Content-Security-Policy and no CORS header.
  EXPECT_TRUE(page.header("Content-Security-Policy").startsWith("default-src 'none'"));
  EXPECT_TRUE(page.header("Access-Control-Allow-Origin").isEmpty());
  EXPECT_TRUE(program.waitForReadings(readingsBefore + 2)) << "readings went on";
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// Thousands of connections at once: those over the cap get 503 or are closed,
// readings go on, and once they are gone a scrape is answered at once.
TEST_F(HttpService, AFloodOfConnectionsIsCappedAndPasses) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft open-files limit to at most 8192, capped by the hard limit, so this process
  // can hold the flood.
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &files);
  // Leaves 100 descriptors spare. A soft limit of 1024 gives 924 sockets, and 8192 gives the cap
  // of 2000.
  const int count = int(std::min<rlim_t>(2000, files.rlim_cur - 100));
  Program program(home);
  startService(program, twoSensors());
  const qsizetype readingsBefore = program.readings().size();
  std::vector<std::unique_ptr<QTcpSocket>> flood;
  std::map<int, int> outcomes;  // status (0: closed) to how many
  // connectToHost does not block, so every connection attempt is under way before any waiting
  // starts.
  for (int i = 0; i < count; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    flood.push_back(std::move(socket));
  }
  // All at once: a connection the server let go at its accept is closed, one
  // still waiting in its backlog connects later.
  const auto connecting = [](const auto& s) {
    return s->state() == QAbstractSocket::ConnectingState || s->state() == QAbstractSocket::HostLookupState;
  };
  // Waits until no socket is still connecting. Each is then connected, or was refused or closed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::none_of(flood.begin(), flood.end(), connecting); }, 120000));
  // Only sockets that connected send a request.
  for (auto& s : flood)
    if (s->state() == QAbstractSocket::ConnectedState)
      s->write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const bool settled = QTest::qWaitFor(
      [&] {
        // A socket that is no longer connected counts as done. A connected one is done once a
        // reply has started to arrive.
        return std::all_of(flood.begin(), flood.end(), [](const auto& s) {
          return s->state() != QAbstractSocket::ConnectedState || s->bytesAvailable() > 0;
        });
      },
      120000);
  EXPECT_TRUE(settled);
  // Parsed with the closed flag set, so a socket that got no bytes counts as status 0.
  for (auto& s : flood) ++outcomes[rawhttp::parse(s->readAll(), true).status];
  EXPECT_TRUE(program.waitForReadings(readingsBefore + 2)) << "readings went on";
  for (const auto& [status, n] : outcomes)
    EXPECT_TRUE(status == 200 || status == 503 || status == 0) << status;
  EXPECT_GT(outcomes[200], 0);
  // At least one connection must have been refused or closed, showing the cap was reached.
  EXPECT_GT(outcomes[503] + outcomes[0], 0) << "the cap was reached";
  // Destroying the sockets closes them. A scrape must then succeed again within 30 s.
  flood.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return rawhttp::get(port, "/metrics").status == 200; }, 30000));
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// The page in a real browser: both sensors, a value that follows its file
// without a reload, an alarm in words and colour, 360 pixels wide, dark and light.
TEST_F(HttpService, TheStatusPageLivesInChromium) {
  Program program(home);
  startService(program, twoSensors());
  ASSERT_TRUE(QTest::qWaitFor([&] { return values().size() == 2; }, 20000));
  // Fetched without a browser, so the values must be in the HTML itself rather than filled in by
  // script.
  const QString page = QString::fromUtf8(rawhttp::get(port, "/").body);
  EXPECT_TRUE(page.contains("41.00 °C")) << "shown without a script";
  EXPECT_TRUE(page.contains("52.00 °C"));
  QProcess browser;
  browser.setProcessChannelMode(QProcess::MergedChannels);
  const QString screenshot =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("status-page.png"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME is the test's home directory, so the browser's files stay inside it.
  env.insert(QStringLiteral("HOME"), home.path());
  browser.setProcessEnvironment(env);
  // The script gets the page address, the cpu reading file, a browser directory under home and the
  // screenshot path. Its exit code is the verdict.
  browser.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(OSTRELA_TEST_SOURCE_DIR "/service/status_page_check.py"),
                 QStringLiteral("http://127.0.0.1:%1/").arg(port), cpuFile,
                 home.filePath(QStringLiteral("chromium")), screenshot});
  ASSERT_TRUE(browser.waitForStarted(10000));
  // The browser gets up to 240 s. If it overruns, it is killed, and its output is read only after
  // it has stopped.
  const bool done = QTest::qWaitFor([&] { return browser.state() == QProcess::NotRunning; }, 240000);
  if (!done) browser.kill();
  browser.waitForFinished(10000);
  const QString said = QString::fromUtf8(browser.readAll());
  ASSERT_TRUE(done) << said.toStdString();
  EXPECT_EQ(browser.exitCode(), 0) << said.toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

}  // namespace
