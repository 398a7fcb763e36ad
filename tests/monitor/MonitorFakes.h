/*
 * Test doubles for the monitoring core, each turning calls or signals into recorded values, most
 * of them appended to one shared EventLog. AlarmRig builds the alarm side. Its members are built
 * in declaration order, so the log and the clock exist before AlarmRules takes the clock and
 * before the alert box connects to the rules. Its constructor then gives the rules' mailer the
 * recording transport. Fixtures inherit AlarmRig and pass its log to RecordingViews and
 * RecordingServer.
 */
#pragma once

#include <QList>
#include <QStringList>

#include "mail/MailTransport.h"
#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "remote/RemoteServer.h"
#include "shared/ProgramState.h"
#include "support/EditAlarmState.h"
#include "support/FakeClock.h"

// Everything the monitoring core does outside itself, as one list of events
// in the order they happened, so a test can check the cycle's order of steps.
struct EventLog {
  QStringList events;
  void add(const QString& event) { events.append(event); }
};

// The alert box as it follows the rules: records what they announce.
class RecordingAlertBox {
 public:
  RecordingAlertBox(EventLog& log, AlarmRules& rules) {
    // Every connection uses the rules as its context object, so the connections are removed
    // together with the rules. The lambdas capture the log by reference, so the EventLog must
    // outlive the rules, as it does in AlarmRig.
    QObject::connect(&rules, &AlarmRules::alertTextChanged, &rules,
                     [this](const QString& t) { alertText = t; });
    QObject::connect(&rules, &AlarmRules::alertCaptionChanged, &rules,
                     [this](const QString& c) { caption = c; });
    QObject::connect(&rules, &AlarmRules::alertRaised, &rules,
                     [&log] { log.add(QStringLiteral("alert shown")); });
    QObject::connect(&rules, &AlarmRules::alertEnded, &rules,
                     [&log] { log.add(QStringLiteral("alert hidden")); });
    // sounding follows only the start and stop signals. It is the box's view of the sound, checked
    // separately from rules.sounding().
    QObject::connect(&rules, &AlarmRules::soundStarted, &rules, [this] { sounding = true; });
    QObject::connect(&rules, &AlarmRules::soundStopped, &rules, [this] { sounding = false; });
  }

  QString alertText;
  QString caption;
  bool sounding = false;
};

// Keeps the e-mails handed over, by body.
class RecordingMail final : public MailTransport {
 public:
  // Only stores the mail. This class never emits finished or droppedOldest, so tests emit those
  // themselves.
  void send(const OutgoingMail& mail) override { sent.append(mail); }
  QStringList bodies() const {
    QStringList out;
    for (const OutgoingMail& m : sent) out.append(m.body);
    return out;
  }
  QList<OutgoingMail> sent;
};

// The desktop's panels or the service's journal: records what the cycle and
// the remote ends emit.
class RecordingViews {
 public:
  explicit RecordingViews(EventLog& log) : log_(log) {}
  // Each signal both stores its latest value and appends a prefixed event, so order checks and
  // value checks use the same run. Notices are stored as title, colon and text, and are not added
  // to the event log.
  void follow(MonitorCycle& cycle) {
    QObject::connect(&cycle, &MonitorCycle::statusChanged, &cycle, [this](const QString& status) {
      this->status = status;
      log_.add(QStringLiteral("status ") + status);
    });
    QObject::connect(&cycle, &MonitorCycle::readingShown, &cycle, [this](const Reading& reading) {
      readings.append(reading);
      log_.add(QStringLiteral("shown ") + reading.inputText);
    });
    QObject::connect(
        &cycle, &MonitorCycle::chartPointDue, &cycle, [this](const std::optional<Reading>& reading) {
          // A chart point without a reading is logged as "-".
          log_.add(QStringLiteral("chart ") + (reading ? reading->inputText : QStringLiteral("-")));
        });
    QObject::connect(&cycle, &MonitorCycle::taskBarCaptionChanged, &cycle,
                     [this](const QString& caption) { log_.add(QStringLiteral("caption ") + caption); });
    QObject::connect(
        &cycle, &MonitorCycle::notice, &cycle,
        [this](const QString& title, const QString& text) { notices.append(title + u':' + text); });
  }
  // The link's notices go into the same list as the cycle's, so a test sees both sources in one
  // order.
  void follow(RemoteLink& link) {
    QObject::connect(&link, &RemoteLink::notice, &link, [this](const QString& title, const QString& text) {
      notices.append(title + u':' + text);
    });
  }

  QString status;
  QList<Reading> readings;
  QStringList notices;

 private:
  EventLog& log_;
};

// The remote server's sending side; nothing listens.
class RecordingServer final : public RemoteServer {
 public:
  // Reports itself listening, with one client in connected state and nothing queued, so the cycle
  // always has somewhere to send. Only SendInfo records anything: "sent " plus the message read as
  // Latin-1.
  explicit RecordingServer(EventLog& log) : log_(log) {}
  bool listen(quint16) override { return true; }
  QAbstractSocket::SocketError serverError() const override { return QAbstractSocket::UnknownSocketError; }
  QString errorString() const override { return {}; }
  bool isListening() const override { return true; }
  quint16 serverPort() const override { return 0; }
  void closeListener() override {}
  void closeElements() override {}
  void setMaxClients(int) override {}
  int connectedClients() const override { return 1; }
  void SendInfo(const QByteArray& message) override {
    log_.add(QStringLiteral("sent ") + QString::fromLatin1(message));
  }
  int upperBound() const override { return 1; }
  QAbstractSocket::SocketState elementState(int) const override { return QAbstractSocket::ConnectedState; }
  qint64 queuedBytes(int) const override { return 0; }

 private:
  EventLog& log_;
};

// The alarm's rules with a fake clock, a recording alert box and mail.
struct AlarmRig {
  AlarmRig() { rules.mailer().setTransport(&mail); }
  EventLog log;
  ProgramState state;
  FakeClock clock;
  AlarmRules rules{clock};
  RecordingAlertBox box{log, rules};
  RecordingMail mail;
};
