#include "monitor/RemoteLink.h"

#include <algorithm>
#include <utility>

#include "monitor/MonitorCycle.h"
#include "remote/UnavailableRemote.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"

RemoteLink::RemoteLink(ProgramState& state, const Clock& clock, MonitorCycle& cycle,
                       const RemoteFactory& remote, QObject* parent)
    : QObject(parent), state_(state), clock_(clock), cycle_(cycle), localAddress_(remote.localAddress) {
  pendingTimer_.setSingleShot(true);
  // The lambda checks attached() again because remote monitoring may have been switched off while
  // the reading waited.
  connect(&pendingTimer_, &QTimer::timeout, this, [this] {
    if (!pending_) return;
    // std::exchange leaves pending_ empty, so the next arrival counts as fresh and starts its own
    // wait instead of being counted as dropped.
    const remote::Reading reading = *std::exchange(pending_, std::nullopt);
    if (cycle_.settings().attached()) take(reading);
  });
  statusTimer_.setObjectName(QStringLiteral("WinsockTimer"));
  statusTimer_.setInterval(200);
  connect(&statusTimer_, &QTimer::timeout, this, &RemoteLink::statusTick);

  auto serving = [this] { return cycle_.settings().serving(); };
  // The server's admission test refuses every client while not serving; each client it accepts
  // sets ClientConnected.
  auto admit = [this, serving] {
    if (!serving()) return false;
    state_.ClientConnected = true;
    return true;
  };
  if (remote.server) server_ = remote.server(admit, serving);
  // This runs when the factory has no server maker or its maker returns null, so server_ is never
  // null afterwards; client_ gets the same treatment below.
  if (!server_) server_ = std::make_unique<UnavailableRemoteServer>();
  if (remote.client) client_ = remote.client();
  if (!client_) client_ = std::make_unique<UnavailableRemoteClient>();
  cycle_.setRemoteServer(server_.get());

  connect(client_.get(), &RemoteClient::dataArrival, this, &RemoteLink::takeArrival);
  connect(client_.get(), &RemoteClient::failed, this,
          [this](int, const QString& word, const QString& errorText) { onClientFailed(word, errorText); });
}

RemoteLink::~RemoteLink() { cycle_.setRemoteServer(nullptr); }

QString RemoteLink::localAddress() const {
  // Without an address function from the factory, the loopback address is shown.
  return localAddress_ ? localAddress_() : QStringLiteral("127.0.0.1");
}

bool RemoteLink::serve() { return server_->listen(port_); }

QString RemoteLink::listenFailureText(const QString& program) const {
  return RemoteServer::listenFailureText(port_, server_->serverError(), server_->errorString(), program);
}

void RemoteLink::attach(const QString& host) {
  server_->closeElements();
  // Starting the no-data clock at the connect attempt means a server that accepts but never sends
  // shows "no data" after NoDataAfterMs, which is 90 s.
  lastServerReading_ = clock_.now();
  client_->connectToServer(host, port_);
}

void RemoteLink::closeAll() {
  server_->closeListener();
  server_->closeElements();
  client_->close();
  pendingTimer_.stop();
  pending_.reset();
}

void RemoteLink::statusTick() {
  // A server that is still connected but has stopped sending would otherwise
  // leave the last reading up as if current, with no alarm able to fire.
  if (client_->state() == QAbstractSocket::ConnectedState &&
      lastServerReading_.msecsTo(clock_.now()) >= NoDataAfterMs) {
    cycle_.showStatus(QStringLiteral("no data"));
    return;
  }
  cycle_.showStatus(client_->stateWord());
}

void RemoteLink::onClientFailed(const QString& word, const QString& errorText) {
  cycle_.showStatus(word);
  statusTimer_.stop();
  // The socket layer's own report of the error, left up while the program goes on.
  emit notice(QString(), errorText);
}

void RemoteLink::takeArrival() {
  // Left unread while remote monitoring is off; the socket holds only so much.
  if (!cycle_.settings().attached()) return;
  const auto reading = client_->takeReading();
  if (!reading) return;
  const QDateTime now = clock_.now();
  lastServerReading_ = now;
  // If nothing has been taken yet, since counts as a full gap and the first reading goes through
  // at once. If the last take was 200 ms ago, since is 200, the reading is parked and the timer is
  // set for 300 ms.
  const qint64 since = lastTaken_.isValid() ? lastTaken_.msecsTo(now) : MinReadingGapMs;
  // A due reading goes straight to the cycle only when nothing is waiting; otherwise it replaces
  // the waiting one, so order is kept.
  if (since >= MinReadingGapMs && !pending_) return take(*reading);
  // A reading that arrives while another waits overwrites it and counts one drop; the timer keeps
  // its first deadline.
  if (pending_) ++dropped_;
  pending_ = reading;
  if (!pendingTimer_.isActive())
    pendingTimer_.start(int(std::clamp<qint64>(MinReadingGapMs - since, 0, MinReadingGapMs)));
}

void RemoteLink::take(const remote::Reading& reading) {
  // The gap is measured from the readings the cycle took, not from arrivals.
  lastTaken_ = clock_.now();
  cycle_.takeServerReading(reading);
}
