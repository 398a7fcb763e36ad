#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port where nothing listens now (the system handed it out and it
// was closed again): for a server a test starts, or one it expects to be absent.
inline quint16 freeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}
