#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "AlarmFakes.h"
#include "alarm/SoundTable.h"
#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "shared/ProgramState.h"
#include "sound/QtSoundPlayer.h"
#include "support/FakeClock.h"
#include "support/MailTestPeers.h"
#include "support/RecordingMessages.h"
#include "support/SoundServerPeer.h"

namespace {

constexpr int ToneMs = 400;
const char* const ChildDirVariable = "OSTRELA_SOUND_SERVER_CHILD";

}  // namespace

// The alarm panel with real players, run in a child process whose Qt audio
// meets the private sound server from its first use (Qt keeps the sound
// server it found first for the whole run). It presses Test, then lets an
// alert sound two plays and disarms it; the play in progress finishes.
// It writes how many plays it made.
TEST(SoundServerChild, PlaysTheTestSoundAndAnAlert) {
  const QString dir = qEnvironmentVariable(ChildDirVariable);
  if (dir.isEmpty()) GTEST_SKIP() << "started by QtSoundPlayerOnASoundServer";
  ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the sound server lists no output";

  ProgramState state;
  RecordingMessages messages;
  FakeHost host;
  FakeClock clock;
  RecordingTransport mail;
  QtSoundPlayer alertPlayer;
  QtSoundPlayer testPlayer;
  AlarmRules rules{clock};
  AlarmSettingsPanel form(messages, host, clock, rules, alertPlayer, testPlayer, &mail, dir);
  form.load();

  QSignalSpy testEnded(&testPlayer, &SoundPlayer::finished);
  form.TestCmnd_Click();
  ASSERT_TRUE(testEnded.wait(15000));

  QSignalSpy alertEnded(&alertPlayer, &SoundPlayer::finished);
  form.Text2->setText(QStringLiteral("30"));
  form.Check1->setChecked(true);
  host.fromText = QStringLiteral("35");
  form.evaluateThresholds();
  clock.advanceMs(1000);
  form.alarm().delayTick();
  ASSERT_EQ(form.alarm().state().alertActive, 1);
  ASSERT_TRUE(waitUntil([&] { return alertEnded.size() >= 2; }, 20000));
  form.Check1->setChecked(false);
  ASSERT_TRUE(waitUntil([&] { return form.alarm().state().alertActive == 0; }, 20000));
  form.alarmForm()->hide();

  QFile plays(dir + QStringLiteral("/plays"));
  ASSERT_TRUE(plays.open(QIODevice::WriteOnly));
  plays.write(QByteArray::number(testEnded.size() + alertEnded.size()));
}

// Against a real sound server every play is heard in full: a play ends when
// the server has played it, not when its length has passed on the clock.
TEST(QtSoundPlayerOnASoundServer, TestAndAlertPlaysAreHeardInFull) {
  PulseTestServer server;
  const QString failure = server.start();
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  QTemporaryDir dir;
  const QString tone = sounds::fileForIndex(dir.path(), 0);  // "Bleep", chosen at load
  {
    QFile f(tone);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toneWave(ToneMs));
  }
  MonitorRecording recording;
  const QString recorderFailure = recording.start(server);
  ASSERT_TRUE(recorderFailure.isEmpty()) << recorderFailure.toStdString();

  // A canary through the server's own player shows that the recording hears.
  // A slow machine may lose one, so it gets a few tries before the verdict.
  // Each try must be heard almost in full on its own, so that little of it can
  // still be on its way into the recording when the child starts.
  bool heardCanary = false;
  for (int attempt = 0; attempt < 4 && !heardCanary; ++attempt) {
    const int before = recording.audibleMs();
    QProcess canary;
    canary.start(QStringLiteral("paplay"), {QStringLiteral("--server=") + server.address(), tone});
    ASSERT_TRUE(waitUntil([&] { return canary.state() == QProcess::NotRunning; }, 30000));
    heardCanary = waitUntil([&] { return recording.audibleMs() - before >= ToneMs * 9 / 10; }, 5000);
  }
  ASSERT_TRUE(heardCanary) << "the canary was not heard: " << recording.audibleMs() << " ms";
  const int canaryMs = recording.audibleMs();

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PULSE_SERVER"), server.address());
  env.insert(QString::fromLatin1(ChildDirVariable), dir.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  dieWithParent(child);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SoundServerChild.PlaysTheTestSoundAndAnAlert")});
  ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 90000));
  const QByteArray output = child.readAll();
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
  ASSERT_EQ(child.exitCode(), 0) << output.constData();
  QFile playsFile(dir.filePath(QStringLiteral("plays")));
  ASSERT_TRUE(playsFile.open(QIODevice::ReadOnly)) << output.constData();
  const int plays = playsFile.readAll().toInt();
  ASSERT_GE(plays, 3) << "the test sound and at least two plays of the alert";

  // Each play ended only after the server had played it, so all of it is
  // in the recording by now, give or take the recorder's latency.
  const int expected = plays * ToneMs;
  waitUntil([&] { return recording.audibleMs() - canaryMs >= expected * 9 / 10; }, 10000);
  recording.stop();
  const int heard = recording.audibleMs() - canaryMs;
  EXPECT_GE(heard, expected * 9 / 10) << plays << " plays of " << ToneMs << " ms";
  EXPECT_LE(heard, expected + 100) << plays << " plays of " << ToneMs << " ms";
}
