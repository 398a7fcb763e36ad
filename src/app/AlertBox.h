#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "alarm/SoundBlocks.h"

class AlarmRules;
class Clock;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class SoundPlayer;

// The alert box: flashes the exceeded threshold, shows when the alert began,
// stays on top while it sounds and plays the alarm sound in blocks.
class AlertBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int FlashIntervalMs = 125;
  static constexpr int WidthPx = 227;   // 3405 twips
  static constexpr int HeightPx = 158;  // 2370 twips

  AlertBox(const Clock& clock, AlarmRules& rules, SoundPlayer& player,
           std::function<std::optional<QString>()> chosenSoundFile, std::function<void()> decideIfLoop,
           QWidget* parent = nullptr);

  // Once, hidden, when the settings panel loads.
  void load();
  // The hidden play button: starts a block of sound, or ends the running one.
  void togglePlay();
  // "Play" when idle, "Stop" while a block of sound is in progress.
  QString playCaption() const { return blocks_.caption(); }
  // The file the next (or current) block plays.
  QString soundFileName() const { return blocks_.fileName(); }

  void MakeTopMost();
  void MakeNormal();
  // Sizes and shows the box without blocking and focuses the picture panel.
  void showAlert();
  // One tick of the flashing timer.
  void flashTick();
  // The window's close box: dismisses a sounding alert.
  void closeBoxClicked();
  // At shutdown only.
  void unload();

  QLineEdit* Text1;
  QFrame* Picture1;
  QLabel* Label1;
  QTimer* Timer1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setTopMost(bool on);
  // The box follows what the rules announce.
  void followRules();
  void showForAlert();
  void hideAfterAlert();
  void startSound();
  void stopSound();

  const Clock& clock_;
  AlarmRules& rules_;
  std::function<std::optional<QString>()> chosenSoundFile_;
  SoundBlocks blocks_;
  bool unloaded_ = false;
};
