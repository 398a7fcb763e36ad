#include "service/Journal.h"

#include <QTimer>
#include <algorithm>

#include "alarm/WavLength.h"
#include "publish/MqttMessages.h"

namespace journal {

QString readingLine(const PublishedReading& r) {
  const auto value = [](const std::optional<double>& v, const char* unit) {
    return (v ? QString::number(*v) : QStringLiteral("-")) + QStringLiteral(" ") + QString::fromUtf8(unit);
  };
  return QStringLiteral("%1 %2 %3 %4 alarm=%5")
      .arg(isoTimeWithOffset(r.time), value(r.celsius, "°C"), value(r.fahrenheit, "°F"),
           r.status.isEmpty() ? QStringLiteral("-") : r.status,
           r.alarm ? QStringLiteral("on") : QStringLiteral("off"));
}

void writeLine(std::FILE* stream, const QString& line) {
  // One line per entry: a text from outside never starts a second one.
  QString text = line;
  text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace journal

void JournalMessages::show(const QString& title, const QString& text, Icon) {
  journal::writeLine(stderr, title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

SilentSoundPlayer::SilentSoundPlayer(QObject* parent) : SoundPlayer(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SoundPlayer::finished);
}

void SilentSoundPlayer::play(const QString& file) {
  stop();
  // A missing or empty sound still paces the alert, so it never spins.
  const auto length = wavLengthMs(file);
  timer_->start(length && *length > 0 ? std::max(*length, 20) : 1000);
}

void SilentSoundPlayer::stop() {
  if (!timer_->isActive()) return;
  timer_->stop();
  QMetaObject::invokeMethod(this, &SoundPlayer::finished, Qt::QueuedConnection);
}

bool SilentSoundPlayer::isPlaying() const { return timer_->isActive(); }
