#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "alarm/SoundPlayer.h"
#include "app/AlarmHost.h"
#include "mail/MailTransport.h"
#include "shared/LeadingNumber.h"
#include "support/FakeSoundPlayer.h"

class FakeHost final : public AlarmHost {
 public:
  // The main panel's two boxes as a shown reading; nothing while the entry is empty.
  std::optional<Reading> shownReading() const override {
    if (fromText.isEmpty()) return std::nullopt;
    Reading r;
    r.good = true;
    r.fahrenheitInput = fahrenheitInput;
    r.input = leadingNumber(fromText);
    r.output = leadingNumber(toText);
    r.inputText = fromText;
    r.outputText = toText;
    return r;
  }
  QString thermometerTitle() const override { return title; }
  void setAlarmLabel(const QString& text) override { alarmLabel = text; }
  void unloadProgram() override { ++unloads; }

  QString fromText, toText, title, alarmLabel;
  bool fahrenheitInput = false;
  int unloads = 0;
};

class RecordingTransport final : public MailTransport {
 public:
  void send(const OutgoingMail& mail) override {
    sent.append(mail);
    if (onSend) onSend();
  }
  QList<OutgoingMail> sent;
  std::function<void()> onSend;
};

// Runs what is due on the event loop now (zero timers, queued signals).
inline void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
