/*
 * Starts the monitoring mode the cycle's settings choose from its local, remote, server and client
 * flags. It first stops the link's status timer and clears the status. It then starts the local
 * cycle, the server or the client link, and records which one it started. It always ends by
 * choosing the log file.
 */
#include "monitor/ModeStart.h"

#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"

ModeStart startMode(MonitorCycle& cycle, RemoteLink& link, bool programEnding) {
  link.statusTimer().stop();
  cycle.showStatus(QString());
  const MonitorSettings& s = cycle.settings();
  const bool L = s.local, R = s.remote, S = s.server, C = s.client;
  ModeStart started;

  // Client mode stops local reading and restarts the status timer before attaching to the
  // settings' server host.
  const auto attach = [&] {
    link.statusTimer().start();
    cycle.stop();
    link.attach(s.serverHost);
    started.mode = ModeStart::Mode::Client;
  };

  // Local only: the cycle reads, and any clients or attachment to a server are dropped.
  if (L && !R) {
    cycle.showStatus(QStringLiteral("waiting"));
    cycle.start();
    link.dropClients();
    link.detach();
    started.mode = ModeStart::Mode::Local;
  } else if (L && R && S) {
    // At program end the settings are applied once more; nothing is served then.
    started.listenFailed = !programEnding && !link.serve();
    link.detach();
    cycle.showStatus(QStringLiteral("waiting"));
    cycle.start();
    started.mode = ModeStart::Mode::Server;
  } else if (L && R && C) {
    attach();
  }

  // This second check only matches when local is off. So an L, R and C setting attaches once, and
  // server without local starts nothing but reports the refusal.
  if (R && C && !L) {
    attach();
  } else if (R && S && !L) {
    link.detach();
    link.dropClients();
    started.mode = ModeStart::Mode::ServerWithoutLocal;
  }

  // Runs whatever mode was chosen, None included.
  cycle.chooseLogFile();
  return started;
}
