/*
 * Builds the message shown when the server cannot listen: the port and Qt's error text, advice
 * chosen by the kind of failure, then a closing line.
 */
#include "remote/RemoteServer.h"

RemoteServer::~RemoteServer() = default;

QString RemoteServer::listenFailureText(quint16 port, QAbstractSocket::SocketError error,
                                        const QString& errorText, const QString& program) {
  QString text =
      QStringLiteral("This computer cannot serve its readings on port %1:\n%2\n\n").arg(port).arg(errorText);
  // Port 80 with SocketAccessError gets the setcap and sysctl advice with 80 put in for %2. Port
  // 8080, or any other error, gets the advice about another program using the port.
  if (error == QAbstractSocket::SocketAccessError && port < 1024)
    text += QStringLiteral(
                "Ports below 1024 need a privilege that ordinary users lack. Give it to the program:\n"
                "    sudo setcap cap_net_bind_service=+ep \"%1\"\n"
                "or let every program use ports from %2 up:\n"
                "    sudo sysctl net.ipv4.ip_unprivileged_port_start=%2\n"
                "or start the server and its clients with --remote-port=N, N from 1024 up.\n\n")
                .arg(program)
                .arg(port);
  else
    text += QStringLiteral(
        "Another program may be using the port. Start the server and its clients with --remote-port=N "
        "to use another.\n\n");
  // The closing sentence is added after either piece of advice.
  return text + QStringLiteral("Local vovovizing goes on.");
}
