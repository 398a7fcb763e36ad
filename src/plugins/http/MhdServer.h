#pragma once
// The HTTP server with libmicrohttpd: one daemon per address, each on its own thread.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/HttpModule.h"

struct MHD_Daemon;
struct MHD_Connection;

class MhdServer final : public HttpServer {
 public:
  // Beyond this many open connections a request gets 503; beyond twice as
  // many a connection is closed as soon as it is accepted.
  static constexpr int SoftConnectionCap = 256;
  // A connection with nothing to do is closed after this long.
  static constexpr unsigned IdleSeconds = 10;
  // A request must have arrived and its answer been taken within this long,
  // however slowly it trickles.
  static constexpr std::chrono::seconds RequestBound{10};
  // Each connection's memory: the request line and headers must fit in it.
  static constexpr std::size_t ConnectionMemory = 16 * 1024;

  explicit MhdServer(std::shared_ptr<const SnapshotBoard> board);
  ~MhdServer() override;

  QStringList listen(const HttpSettings& settings) override;

  // Callbacks of the daemons, on their threads.
  int answer(MHD_Connection* connection, const char* url, const char* method, std::size_t* uploadSize,
             void** requestState);
  void connectionChanged(MHD_Connection* connection, bool opened);
  void requestEnded(MHD_Connection* connection);

 private:
  using Clock = std::chrono::steady_clock;
  struct Open {
    int fd = -1;
    Clock::time_point deadline;
  };
  void reap();

  std::shared_ptr<const SnapshotBoard> board_;
  QByteArray token_;
  std::vector<MHD_Daemon*> daemons_;
  std::atomic<int> connections_{0};

  std::mutex mutex_;
  std::unordered_map<MHD_Connection*, Open> open_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread reaper_;
};
