#pragma once
// RemoteLink: remote monitoring's two ends, the server and the client.

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "remote/RemoteClient.h"
#include "remote/RemoteModule.h"
#include "remote/RemoteServer.h"

class Clock;
class MonitorCycle;
struct ProgramState;

// The server that sends each reading of the cycle to its clients, and the
// client that hands a server's readings to the cycle and shows the state of
// its connection every 200 ms. Without the remote module both ends say why
// they cannot work.
class RemoteLink : public QObject {
  Q_OBJECT
 public:
  // A client that has had no reading for this long, while still connected,
  // shows "no data": three times the longest refresh interval.
  static constexpr qint64 NoDataAfterMs = 3 * 30000;

  RemoteLink(ProgramState& state, const Clock& clock, MonitorCycle& cycle, const RemoteFactory& remote = {},
             QObject* parent = nullptr);
  ~RemoteLink() override;

  RemoteServer& server() { return *server_; }
  RemoteClient& client() { return *client_; }
  // The client's status timer.
  QTimer& statusTimer() { return statusTimer_; }
  void setPort(quint16 port) { port_ = port; }
  quint16 port() const { return port_; }
  // This computer's address for others to attach to.
  QString localAddress() const;

  // Listens for clients on the port; false, with the reason in listenFailureText, when it cannot.
  bool serve();
  QString listenFailureText(const QString& program) const;
  // Lets every client go; the listener stays.
  void dropClients() { server_->closeElements(); }
  // Attaches to a server; its readings then run the cycle.
  void attach(const QString& host);
  void detach() { client_->close(); }
  // Every socket closed, the listener too.
  void closeAll();

  // One tick of the status timer: the connection's state, or "no data".
  void statusTick();
  // What the client received: a reading for the cycle, while remote monitoring
  // takes them; at most one each MinReadingGapMs, the newest, so a server that
  // floods the client cannot flood its log, chart and broker.
  void takeArrival();
  static constexpr qint64 MinReadingGapMs = 500;  // the fastest rate a server has is 1.1 s
  // Readings that arrived and were passed over for a newer one.
  qint64 droppedReadings() const { return dropped_; }

 signals:
  // Something to tell the user that does not hold monitoring up.
  void notice(const QString& title, const QString& text);

 private:
  void onClientFailed(const QString& word, const QString& errorText);
  void take(const remote::Reading& reading);

  ProgramState& state_;
  const Clock& clock_;
  MonitorCycle& cycle_;
  std::unique_ptr<RemoteServer> server_;
  std::unique_ptr<RemoteClient> client_;
  std::function<QString()> localAddress_;
  QTimer statusTimer_;
  quint16 port_ = 100;
  QDateTime lastServerReading_;  // the client's last reading, or when it began to connect
  QDateTime lastTaken_;          // when the cycle last took one
  std::optional<remote::Reading> pending_;
  QTimer pendingTimer_;
  qint64 dropped_ = 0;
};
