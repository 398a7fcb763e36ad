#include "remote/UnavailableRemote.h"

#include <QMetaObject>

QString remoteUnavailableText() {
  return QStringLiteral("the remote module could not be loaded, so remote vovovizing is not available");
}

QString UnavailableRemoteServer::errorString() const { return remoteUnavailableText(); }

void UnavailableRemoteClient::connectToServer(const QString&, quint16) {
  // Told from the event loop, as a real failure would be.
  QMetaObject::invokeMethod(
      this, [this] { emit failed(10050, errorWord(10050), remoteUnavailableText()); }, Qt::QueuedConnection);
}
