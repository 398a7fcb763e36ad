#pragma once

#include <QtPlugin>
#include <memory>

#include "alarm/SoundPlayer.h"

// What the sound module offers: players of the program's wave files.
class SoundModule {
 public:
  virtual ~SoundModule() = default;
  virtual std::unique_ptr<SoundPlayer> createSoundPlayer() = 0;
};

#define OstrelaSoundModule_iid "io.github.ostrela.SoundModule/1"
Q_DECLARE_INTERFACE(SoundModule, OstrelaSoundModule_iid)
