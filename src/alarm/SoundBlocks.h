#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class SoundPlayer;

// The alert box's play button as a state machine: a block is up to five plays
// of the alarm sound; after each play it checks whether to go on, and after
// every block it hands over to the alarm logic. Between plays control returns
// to the event loop, so a long alert never deepens the call stack.
class SoundBlocks : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void()> makeTopMost;
    std::function<std::optional<QString>()> chosenFile;  // nothing: keep the previous file
    std::function<bool()> armed;
    std::function<bool()> exitPending;
    std::function<void()> decideIfLoop;
  };
  static constexpr int PlaysPerBlock = 5;

  SoundBlocks(SoundPlayer& player, Hooks hooks, QObject* parent = nullptr);

  // Starts a block when the caption reads "Play", ends the running one when it reads "Stop".
  void togglePlay();
  const QString& caption() const { return caption_; }
  bool sounding() const { return caption_ == QLatin1String("Stop"); }
  const QString& fileName() const { return fileName_; }
  // At shutdown: no new block starts and the alarm logic is not called again.
  void shutdown();

 private:
  void startPlay();
  void onPlayFinished();
  void endBlock();

  SoundPlayer& player_;
  Hooks hooks_;
  QString caption_ = QStringLiteral("Play");
  QString fileName_;
  int playsInBlock_ = 0;
  int outstandingPlays_ = 0;  // plays started whose end has not been reported yet
  bool blockRunning_ = false;
  bool issuing_ = false;
  bool shutDown_ = false;
};
