/*
 * Renders the status page as one self-contained HTML document: statusPage places one card per
 * sensor, each ending in historyChart's SVG, between the inline Style and Script. pagePolicy
 * hashes those same two constants into the Content-Security-Policy, so the inline blocks run only
 * while the served text matches the hashed text. Every chart is drawn against the snapshot's own
 * time, so renders of one snapshot come out the same.
 */
#include "http/StatusPage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace http {

namespace {

const char* const Style =
    R"(:root{color-scheme:light dark;--bg:#f2f3f5;--card:#fff;--fg:#16181c;--muted:#545b66;--ok:#146c34;--warn:#8a5100;--bad:#b0101c;--line:#1f55c4;--grid:#cfd3da}
@media (prefers-color-scheme:dark){:root{--bg:#111316;--card:#1c1f24;--fg:#eceef1;--muted:#a9b0bb;--ok:#62d48e;--warn:#f2b552;--bad:#ff7070;--line:#80aaff;--grid:#3b4048}}
*{box-sizing:border-box}
body{margin:0;padding:12px;background:var(--bg);color:var(--fg);font:16px/1.4 system-ui,sans-serif}
h1{font-size:1.15rem;margin:0 0 12px}
#sensors{display:grid;gap:12px;grid-template-columns:repeat(auto-fill,minmax(min(100%,320px),1fr))}
.card{background:var(--card);border-radius:10px;padding:12px 14px;border-left:6px solid var(--ok);min-width:0}
.card.fault{border-left-color:var(--warn)}.card.alarm{border-left-color:var(--bad)}
h2{font-size:1.05rem;margin:0;overflow-wrap:anywhere}
.value{font-size:2.75rem;font-weight:700;line-height:1.15;margin:4px 0;font-variant-numeric:tabular-nums}
.badges{display:flex;flex-wrap:wrap;gap:6px;margin:4px 0}
.badge{padding:2px 10px;border-radius:999px;font-weight:600;font-size:.9rem;color:var(--card);background:var(--ok)}
.badge.fault{background:var(--warn)}.badge.alarm{background:var(--bad)}.badge.off{background:var(--muted)}
.meta{color:var(--muted);font-size:.9rem;margin:2px 0;overflow-wrap:anywhere}
svg{width:100%;height:auto;display:block;margin-top:8px}
.plot{fill:none;stroke:var(--line);stroke-width:1.6}.limit{stroke:var(--bad);stroke-dasharray:4 3}
.frame{fill:none;stroke:var(--grid)}.axis{fill:var(--muted);font-size:10px}
#note{color:var(--warn);min-height:1.2em;margin:8px 0 0})";

// Fetches the page again each period and swaps the cards in: the server's
// rendering is the only one, chart included.
const char* const Script = R"((function(){var p=+document.body.dataset.refresh||5000;
function again(){setTimeout(refresh,p);}
function refresh(){fetch(location.pathname,{cache:'no-store'}).then(function(r){if(!r.ok)throw r.status;return r.text();}).then(function(t){
var next=new DOMParser().parseFromString(t,'text/html').getElementById('sensors');
if(next)document.getElementById('sensors').replaceWith(next);
document.getElementById('note').textContent='';}).catch(function(){
document.getElementById('note').textContent='Not updated: the service does not answer.';}).then(again,again);}
again();})();)";

// Builds a CSP hash source from the text's raw bytes; it matches the page only while Style and
// Script stay ASCII, since the page goes out as UTF-8 and a non-ASCII character would be encoded
// differently there.
QByteArray hashSource(const char* text) {
  return "'sha256-" + QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toBase64() + "'";
}

QString esc(const QString& text) { return text.toHtmlEscaped(); }

// Formats in the server's local time zone, not the browser's.
QString localTime(qint64 msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString coordinate(double v) { return QString::number(v, 'f', 1); }

// The card's class is alarm when the alarm is raised, else fault when the last read failed, else
// empty. The two badges report status and alarm separately, so a failed sensor can still show an
// active alarm.
QString card(const SensorStatus& s, qint64 now) {
  const bool fault = !s.up;
  const QString kind = s.alarmActive ? QStringLiteral("alarm") : fault ? QStringLiteral("fault") : QString();
  QString alarmWords;
  QString alarmClass;
  if (!s.alarmEnabled) {
    alarmWords = QStringLiteral("Alarm off");
    alarmClass = QStringLiteral("off");
  } else if (s.alarmActive) {
    // The direction compares the rounded shown Celsius with the limits; with no reading, or a
    // value back inside them, the badge just says ALARM.
    const std::optional<double> c = s.celsius;
    const bool above = c && s.maxCelsius && *c > *s.maxCelsius;
    const bool below = c && s.minCelsius && *c < *s.minCelsius;
    alarmWords = above   ? QStringLiteral("ALARM: above the maximum")
                 : below ? QStringLiteral("ALARM: below the minimum")
                         : QStringLiteral("ALARM");
    alarmClass = QStringLiteral("alarm");
  } else {
    alarmWords = QStringLiteral("No alarm");
  }
  // Limits appear in the unit the sensor shows, with its decimals, whatever unit they were set in.
  QStringList limits;
  if (s.minCelsius) limits.append(QStringLiteral("min ") + s.shownText(s.minCelsius));
  if (s.maxCelsius) limits.append(QStringLiteral("max ") + s.shownText(s.maxCelsius));
  const QString status = s.status.isEmpty() ? QStringLiteral("waiting for the first reading") : s.status;
  QString out;
  // Text from configuration and readings goes through esc; alarmWords, the classes and the limits
  // are built here from fixed words and numbers.
  out += QStringLiteral("<section class=\"card %1\" data-sensor=\"%2\">").arg(kind, esc(s.name));
  out += QStringLiteral("<h2>%1</h2>").arg(esc(s.title.isEmpty() ? s.name : s.title));
  out += QStringLiteral("<div class=\"value\">%1</div>").arg(esc(s.currentText()));
  out += QStringLiteral(
             "<div class=\"badges\"><span class=\"badge %1\">%2</span>"
             "<span class=\"badge %3\">%4</span></div>")
             .arg(fault ? QStringLiteral("fault") : QString(), esc(status), alarmClass, alarmWords);
  out += QStringLiteral("<p class=\"meta\">Limits: %1</p>")
             .arg(limits.isEmpty() ? QStringLiteral("none") : limits.join(QStringLiteral(", ")));
  out += QStringLiteral("<p class=\"meta\">Read at %1</p>")
             .arg(s.readMsecs > 0 ? localTime(s.readMsecs) : QStringLiteral("no reading yet"));
  out += QStringLiteral("<p class=\"meta\">Source: %1</p>").arg(esc(s.source));
  out += historyChart(s, now);
  out += QLatin1String("</section>");
  return out;
}

}  // namespace

QString historyChart(const SensorStatus& s, qint64 now) {
  constexpr double Width = 320, Height = 120, Top = 8, Bottom = 104, Left = 34;
  // The window is the hour up to now and is open at its start: a point exactly 3600000 ms old is
  // left out, and one stamped now is kept.
  const qint64 start = now - HistoryRing::SpanMs;
  // One point per pixel column at most: the newest reading of each.
  const int columns = int(Width - Left);
  std::vector<std::optional<double>> column(static_cast<std::size_t>(columns));
  std::vector<bool> seen(static_cast<std::size_t>(columns), false);
  for (const HistoryPoint& p : s.history) {
    if (p.msecs <= start || p.msecs > now) continue;
    // Scales the point's age to one of the 286 plot columns: 30 minutes in gives 1800000 * 286 /
    // 3600000 = 143, and a point at now would give 286, which is clamped to 285. History is oldest
    // first, so a later point overwrites an earlier one in the same column.
    const auto i =
        std::size_t(std::min<qint64>(columns - 1, (p.msecs - start) * columns / HistoryRing::SpanMs));
    column[i] = s.inShownUnit(p.celsius);
    seen[i] = true;
  }
  double low = INFINITY, high = -INFINITY;
  for (const auto& v : column)
    if (v) low = std::min(low, *v), high = std::max(high, *v);
  // Limits widen the value range only when some reading is plotted, so an empty chart stays empty
  // and a limit line always falls inside the frame.
  for (const auto& limit : {s.minCelsius, s.maxCelsius})
    if (const auto v = s.inShownUnit(limit); v && std::isfinite(low))
      low = std::min(low, *v), high = std::max(high, *v);
  QString out = QStringLiteral(
                    "<svg viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"Readings of the last hour\">"
                    "<rect class=\"frame\" x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\"/>")
                    .arg(Width)
                    .arg(Height)
                    .arg(Left)
                    .arg(Top)
                    .arg(Width - Left)
                    .arg(Bottom - Top);
  if (std::isfinite(low)) {
    // A range under one degree is widened around its middle so a flat line is not stretched to the
    // full height: 21.2 to 21.4 becomes 20.8 to 21.8.
    if (high - low < 1.0) {
      const double middle = (high + low) / 2;
      low = middle - 0.5;
      high = middle + 0.5;
    }
    // Maps low to the frame's bottom edge (104) and high to its top (8).
    const auto y = [&](double v) { return Bottom - (v - low) / (high - low) * (Bottom - Top); };
    QString line;
    const auto flush = [&] {
      if (line.count(u' ') >= 1)
        out += QStringLiteral("<polyline class=\"plot\" points=\"%1\"/>").arg(line.trimmed());
      line.clear();
    };
    for (int i = 0; i < columns; ++i) {
      if (!seen[std::size_t(i)]) continue;
      // A column whose newest entry is a failed read ends the current polyline and leaves a gap in
      // the chart.
      if (!column[std::size_t(i)]) {
        flush();
        continue;
      }
      line += coordinate(Left + i + 0.5) + u',' + coordinate(y(*column[std::size_t(i)])) + u' ';
    }
    if (!line.isEmpty() && line.count(u' ') == 1) line += line;  // one reading: a dot's width
    flush();
    // Dashed limit lines run from the plot's left edge to the right edge, at the limit's height in
    // the shown unit.
    for (const auto& limit : {s.minCelsius, s.maxCelsius})
      if (const auto v = s.inShownUnit(limit))
        out += QStringLiteral("<line class=\"limit\" x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%3\"/>")
                   .arg(Left)
                   .arg(Width)
                   .arg(coordinate(y(*v)));
    // Axis labels show at most one decimal, and none for a sensor shown with none.
    const int places = std::min(s.decimals, 1);
    out += QStringLiteral("<text class=\"axis\" x=\"0\" y=\"%1\">%2</text>")
               .arg(coordinate(Top + 8))
               .arg(QString::number(high, 'f', places));
    out += QStringLiteral("<text class=\"axis\" x=\"0\" y=\"%1\">%2</text>")
               .arg(coordinate(Bottom))
               .arg(QString::number(low, 'f', places));
  }
  // The time labels are drawn even when no reading falls in the hour.
  out += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\">−60 min</text>").arg(Left).arg(Height - 2);
  out += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" text-anchor=\"end\">now</text>")
             .arg(Width)
             .arg(Height - 2);
  out += QLatin1String("</svg>");
  return out;
}

QByteArray pagePolicy() {
  // Built on the first call only; a function-local static is initialized exactly once, even when
  // several threads ask at the same time.
  static const QByteArray policy =
      "default-src 'none'; script-src " + hashSource(Script) + "; style-src " + hashSource(Style) +
      "; connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
      "frame-ancestors 'none'";
  return policy;
}

QByteArray statusPage(const StatusSnapshot& snapshot) {
  // The snapshot's time, not the request's, is the chart's now, so every client gets the same
  // rendering of one snapshot.
  const qint64 now = snapshot.takenMsecs;
  QString cards;
  for (const auto& s : snapshot.sensors) cards += card(*s, now);
  if (snapshot.sensors.isEmpty()) cards = QStringLiteral("<p>No sensor is watched.</p>");
  const QString page =
      QStringLiteral(
          "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<meta name=\"color-scheme\" content=\"light dark\"><link rel=\"icon\" "
          "href=\"data:,\"><title>Ostrela</title><style>%1</style></head>"
          "<body data-refresh=\"%2\"><h1>Ostrela thermometers</h1><main id=\"sensors\">%3</main>"
          "<p id=\"note\" role=\"status\"></p><script>%4</script></body></html>")
          .arg(QLatin1String(Style), QString::number(snapshot.refreshMs()), cards, QLatin1String(Script));
  return page.toUtf8();
}

}  // namespace http
