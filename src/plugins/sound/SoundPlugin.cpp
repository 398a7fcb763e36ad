// Alarm sounds with Qt Multimedia, loaded the first time a sound plays.
#include <QObject>

#include "sound/QtSoundPlayer.h"
#include "alarm/SoundModule.h"

class SoundPlugin : public QObject, public SoundModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaSoundModule_iid)
  Q_INTERFACES(SoundModule)

 public:
  std::unique_ptr<SoundPlayer> createSoundPlayer() override { return std::make_unique<QtSoundPlayer>(); }
};

#include "SoundPlugin.moc"
