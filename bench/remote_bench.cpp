// Remote monitoring over real loopback sockets: how long one reading takes to
// reach 500 clients, beside a plain write() loop over 500 accepted sockets in
// the same run, and what the server holds for a client that never reads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <vector>

#include "RunUntil.h"
#include "remote/TcpRemoteServer.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

double residentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4.0 : 0;  // pages of 4 KiB
}

struct Clients {
  TcpRemoteServer server{[] { return true; }, [] { return true; }};
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  int accepted = 0;

  bool connect(int count) {
    QObject::connect(&server, &RemoteServer::accepted, [this] { ++accepted; });
    if (!server.listen(0)) return false;
    for (int i = 0; i < count; ++i) {
      auto socket = std::make_unique<QTcpSocket>();
      socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
      sockets.push_back(std::move(socket));
      // A few at a time, so the system's queue of requests never overflows.
      if (i % 50 == 49 && !runUntil([&] { return accepted == i + 1; }, 10000)) return false;
    }
    return runUntil([&] { return accepted == count; }, 10000);
  }
};

// Plain sockets accepted by a bare QTcpServer, for the baseline.
struct PlainClients {
  QTcpServer listener;
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  std::vector<QTcpSocket*> accepted;

  bool connect(int count) {
    QObject::connect(&listener, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = listener.nextPendingConnection()) accepted.push_back(socket);
    });
    if (!listener.listen(QHostAddress::LocalHost)) return false;
    for (int i = 0; i < count; ++i) {
      auto socket = std::make_unique<QTcpSocket>();
      socket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
      sockets.push_back(std::move(socket));
      if (i % 50 == 49 && !runUntil([&] { return int(accepted.size()) == i + 1; }, 10000)) return false;
    }
    return runUntil([&] { return int(accepted.size()) == count; }, 10000);
  }
};

// Times `send` handing one reading to every client, then waits until every
// client has it. p50_ms is the whole trip; send_p50_ms the sender's own part.
template <typename Send>
void timeReadings(benchmark::State& state, std::vector<std::unique_ptr<QTcpSocket>>& sockets,
                  const QByteArray& message, Send send) {
  const int count = int(sockets.size());
  int received = 0;
  for (auto& socket : sockets)
    QObject::connect(socket.get(), &QTcpSocket::readyRead,
                     [&received, s = socket.get()] { received += int(s->readAll().size()); });
  std::vector<double> ms;
  std::vector<double> sendMs;
  for (auto _ : state) {
    received = 0;
    QElapsedTimer timer;
    timer.start();
    send();
    sendMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (!runUntil([&] { return received == count * message.size(); }, 10000)) {
      state.SkipWithError("a client missed the reading");
      return;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    ms.push_back(elapsed);
    state.SetIterationTime(elapsed / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  std::sort(sendMs.begin(), sendMs.end());
  state.counters["send_p50_ms"] = sendMs[sendMs.size() / 2];
}

constexpr int ClientCount = 500;
const QByteArray Reading("fb70.36");

void BM_OneReadingTo500Clients(benchmark::State& state) {
  Clients clients;
  if (!clients.connect(ClientCount)) {
    state.SkipWithError("clients did not connect");
    return;
  }
  timeReadings(state, clients.sockets, Reading, [&] { clients.server.SendInfo(Reading); });
}
BENCHMARK(BM_OneReadingTo500Clients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

#ifdef Q_OS_UNIX
// The baseline: one write() per client and nothing else, on sockets of the same kind.
void BM_PlainWriteLoopTo500Clients(benchmark::State& state) {
  PlainClients clients;
  if (!clients.connect(ClientCount)) {
    state.SkipWithError("clients did not connect");
    return;
  }
  timeReadings(state, clients.sockets, Reading, [&] {
    for (QTcpSocket* socket : clients.accepted)
      benchmark::DoNotOptimize(
          ::write(int(socket->socketDescriptor()), Reading.constData(), size_t(Reading.size())));
  });
}
BENCHMARK(BM_PlainWriteLoopTo500Clients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
#endif

void BM_ServerMemoryWithAClientThatNeverReads(benchmark::State& state) {
  const QByteArray message("fb70.36");
  for (auto _ : state) {
    Clients clients;
    if (!clients.connect(1)) {
      state.SkipWithError("client did not connect");
      return;
    }
    clients.sockets[0]->setReadBufferSize(1);  // takes nothing more from the system
    const double before = residentKiB();
    qint64 mostQueued = 0;
    for (int i = 0; i < 10000; ++i) {
      clients.server.SendInfo(state.range(0) ? QByteArray(int(state.range(0)), '7') : message);
      mostQueued = std::max(mostQueued, clients.server.queuedBytes(1));
      QCoreApplication::processEvents();
    }
    state.counters["rss_growth_KiB"] = residentKiB() - before;
    state.counters["most_queued_B"] = double(mostQueued);
    state.counters["dropped"] = clients.server.elementState(1) == QAbstractSocket::ConnectedState ? 0 : 1;
  }
}
// The reading as sent, then readings of 1 KiB to fill the system's buffers.
BENCHMARK(BM_ServerMemoryWithAClientThatNeverReads)
    ->Arg(0)
    ->Arg(1024)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
