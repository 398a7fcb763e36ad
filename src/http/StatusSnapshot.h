#pragma once
// StatusSnapshot: what the HTTP face shows, as one immutable value.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One point of a sensor's history: a good reading's °C as read, or a failed read.
struct HistoryPoint {
  qint64 msecs = 0;               // since the epoch
  std::optional<double> celsius;  // nothing for a failed read
};

// The last hour of a sensor's readings in a ring of fixed size: an hour at the
// fastest rate, 1.1 s, fits, so memory stays bounded whatever the rate.
class HistoryRing {
 public:
  static constexpr qint64 SpanMs = 3600 * 1000;
  static constexpr std::size_t Capacity = 3600;

  void add(const HistoryPoint& point);
  // The points of the hour before `nowMs`, oldest first.
  std::vector<HistoryPoint> lastHour(qint64 nowMs) const;
  std::size_t size() const { return size_; }

 private:
  std::vector<HistoryPoint> points_ = std::vector<HistoryPoint>(Capacity);
  std::size_t next_ = 0;
  std::size_t size_ = 0;
};

// One sensor as the HTTP face shows it.
struct SensorStatus {
  QString name;    // the label by which it is scraped and asked for
  QString title;   // what a person reads on the page
  QString source;  // as configured
  bool fahrenheitShown = false;
  int decimals = 2;
  std::optional<double> celsius;  // the last good reading as shown, rounded
  std::optional<double> fahrenheit;
  std::optional<double> readCelsius;  // the same reading as read, at the sensor's own precision
  qint64 readMsecs = 0;               // when that reading was taken; 0: none yet
  qint64 lastTryMsecs = 0;            // the last read, good or failed
  bool up = false;                    // the last read succeeded
  QString status;                     // the status word: "reading", "can't read", "sensor lost"
  quint64 readFailures = 0;
  bool alarmEnabled = false;
  bool alarmActive = false;
  // The alarm's limits in both units: the unit they were given in holds them
  // as given, the other their conversion.
  std::optional<double> minCelsius;
  std::optional<double> maxCelsius;
  std::optional<double> minFahrenheit;
  std::optional<double> maxFahrenheit;
  int refreshMs = 1100;
  std::vector<HistoryPoint> history;  // the last hour, oldest first

  void setLimits(std::optional<double> minimum, std::optional<double> maximum, bool inCelsius);

  // A value in the unit this sensor shows, with its decimals: "48.50 °C".
  QString shownText(std::optional<double> celsius) const;
  std::optional<double> inShownUnit(std::optional<double> celsius) const;
  // The last good reading as shown, in its own unit: "48.50 °C"; a dash before any.
  QString currentText() const;
  QChar unitLetter() const { return fahrenheitShown ? u'F' : u'C'; }
};

// Notices sent and failed per channel, as the core counts them.
struct NoticeCounts {
  quint64 mailSent = 0;
  quint64 mailFailed = 0;
  quint64 webhookSent = 0;
  quint64 webhookFailed = 0;
  bool operator==(const NoticeCounts&) const = default;
};

// What is drawn from one snapshot is drawn once, however many clients ask:
// open status pages poll far more often than the snapshot changes.
class RenderOnce {
 public:
  template <class Render>
  const QByteArray& get(Render render) const {
    std::call_once(once_, [&] { bytes_ = render(); });
    return bytes_;
  }

 private:
  mutable std::once_flag once_;
  mutable QByteArray bytes_;
};

struct StatusSnapshot {
  QString version;
  qint64 takenMsecs = 0;
  QList<std::shared_ptr<const SensorStatus>> sensors;  // in the configuration's order
  NoticeCounts notices;
  std::shared_ptr<const RenderOnce> page = std::make_shared<RenderOnce>();  // the status page's HTML

  const SensorStatus* find(const QString& name) const;
  // How often a page asks again: the fastest sensor's period.
  int refreshMs() const;
};

// The snapshot the server answers from: replaced whole by the event loop, read
// by the server's thread; neither holds the lock for more than a pointer copy.
class SnapshotBoard {
 public:
  void set(std::shared_ptr<const StatusSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    current_.swap(snapshot);
  }
  std::shared_ptr<const StatusSnapshot> get() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const StatusSnapshot> current_ = std::make_shared<StatusSnapshot>();
};
