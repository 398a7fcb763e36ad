// Readings published per second to a loopback broker at QoS 1, and how long
// the user-interface thread is held while the broker is down.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "../tests/support/MqttTestPeers.h"
#include "publish/MqttPublisher.h"

namespace {

double ms(qint64 ns) { return double(ns) / 1e6; }

PublishedReading reading(int i) {
  PublishedReading r;
  r.celsius = 20.0 + (i % 100) / 100.0;
  r.fahrenheit = *r.celsius * 9 / 5 + 32;
  r.time = QDateTime::currentDateTime();
  r.status = QStringLiteral("reading");
  r.label = QStringLiteral("Bench");
  return r;
}

MqttSettings settingsFor(int port) {
  MqttSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = port;
  return s;
}

// Each iteration hands over `range(0)` readings, never more than the queue
// holds, and ends when the broker has acknowledged them all.
void BM_PublishQos1(benchmark::State& state) {
  mqtttest::Broker broker;
  if (const QString error = broker.start(); !error.isEmpty()) {
    state.SkipWithError(error.toUtf8().constData());
    return;
  }
  MqttPublisher publisher(settingsFor(broker.port()), {}, QStringLiteral("bench"));
  const int batch = int(state.range(0));
  std::uint64_t sent = 0;
  publisher.publish(reading(0));
  ++sent;
  while (publisher.acknowledged() < sent) std::this_thread::yield();
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      while (publisher.queued() >= MqttPublisher::QueueCapacity) std::this_thread::yield();
      publisher.publish(reading(i));
      ++sent;
    }
    while (publisher.acknowledged() < sent) std::this_thread::yield();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * batch);
  state.counters["dropped"] = double(publisher.dropped());
}

// The event loop runs a 1 ms probe timer and hands a reading to the
// publisher every 20 ms for two seconds, with no broker on the port: the
// longest event and the longest publish call are what the user would feel.
void BM_StallWhileBrokerDown(benchmark::State& state) {
  for (auto _ : state) {
    mqtttest::Broker broker;
    const int port = broker.reservePort();
    qint64 longestPublishNs = 0;
    qint64 longestGapNs = 0;
    QElapsedTimer shutdown;
    {
      MqttPublisher publisher(settingsFor(port), {}, QStringLiteral("bench"));
      QElapsedTimer clock;
      clock.start();
      qint64 lastProbe = 0;
      QTimer probe;
      probe.setTimerType(Qt::PreciseTimer);
      probe.setInterval(1);
      QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGapNs = std::max(longestGapNs, now - lastProbe);
        lastProbe = now;
      });
      int i = 0;
      QTimer feed;
      feed.setInterval(20);
      QObject::connect(&feed, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        publisher.publish(reading(i++));
        longestPublishNs = std::max(longestPublishNs, t.nsecsElapsed());
      });
      QTimer::singleShot(2000, QCoreApplication::instance(), &QCoreApplication::quit);
      lastProbe = clock.nsecsElapsed();
      probe.start();
      feed.start();
      QCoreApplication::exec();
      state.counters["queued"] = double(publisher.queued());
      shutdown.start();
    }
    // Program end with the broker still away: the goodbye must not hang.
    state.counters["shutdown_ms"] = ms(shutdown.nsecsElapsed());
    state.counters["longest_publish_ms"] = ms(longestPublishNs);
    state.counters["longest_probe_gap_ms"] = ms(longestGapNs);
  }
}

}  // namespace

BENCHMARK(BM_PublishQos1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StallWhileBrokerDown)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
