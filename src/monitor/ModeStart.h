#pragma once
// startMode: what taking new monitoring settings starts.

class MonitorCycle;
class RemoteLink;

// The mode started, for the face to show and tell.
struct ModeStart {
  enum class Mode {
    None,                // neither local nor remote monitoring
    Local,               // readings at the refresh rate
    Server,              // readings, also sent to clients
    Client,              // a server's readings
    ServerWithoutLocal,  // refused: a server needs local readings; nothing started
  };
  Mode mode = Mode::None;
  bool listenFailed = false;  // the server reads on, but no client can reach it
};

// Starts what the cycle's settings choose: local readings, the server (which
// listens, unless the program is ending), or the client; anything else stops.
// The log file follows the settings too.
ModeStart startMode(MonitorCycle& cycle, RemoteLink& link, bool programEnding);
