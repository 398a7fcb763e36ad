#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "AlarmFakes.h"
#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "shared/ProgramState.h"
#include "support/FakeClock.h"
#include "support/RecordingMessages.h"

// The settings panel with its alert box, real widgets, and fakes for
// everything outside: clock, players, mail, main panel, message boxes.
class AlarmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<AlarmSettingsPanel>(messages, host, clock, rules, alertPlayer, testPlayer, &mail,
                                                QStringLiteral("/sounds"));
    form->load();
  }
  void TearDown() override { form->alarmForm()->hide(); }

  // Arms the alarm on thresholds given in degrees Celsius unless unit says otherwise.
  void arm(const QString& min, const QString& max, const QString& delay = QStringLiteral("0"), int unit = 0) {
    form->Text1->setText(min);
    form->Text2->setText(max);
    form->Text3->setText(delay);
    form->Combo2->setCurrentIndex(unit);
    form->Check1->setChecked(true);
  }
  // A reading shown on the main panel (input in the thresholds' unit), then evaluated.
  void reading(double value) {
    host.fahrenheitInput = form->Combo2->currentIndex() != 0;
    host.fromText = QString::number(value, 'f', 1);
    host.toText = QStringLiteral("-999");
    form->evaluateThresholds();
  }
  // The delay timer fires after the clock has moved on.
  void tick(int ms = 1000) {
    clock.advanceMs(ms);
    form->alarm().delayTick();
  }
  AlertBox& box() { return *form->alarmForm(); }
  bool sounding() { return box().playCaption() == QLatin1String("Stop"); }
  // The play in progress ends and the event loop takes up what follows.
  void endPlay() {
    alertPlayer.end();
    settle();
  }
  // Ends plays until the running block is over.
  void endBlock() {
    for (int i = 0; i < 5 && alertPlayer.isPlaying(); ++i) endPlay();
  }

  ProgramState state;
  RecordingMessages messages;
  FakeHost host;
  FakeClock clock;
  AlarmRules rules{clock};
  FakePlayer alertPlayer;
  FakePlayer testPlayer;
  RecordingTransport mail;
  std::unique_ptr<AlarmSettingsPanel> form;
};
