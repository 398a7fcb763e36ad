// Makes the program's embedded sounds and pictures. Run through scripts/make-resources;
// the outputs are committed, so the normal build never runs this.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Samples per second for every sound; silence, tone and mixAt turn seconds into sample counts with
// it, and writeWav records it in the header.
constexpr int kRate = 22050;
// The mercury red shared by the thermometer, the icons, the bell's ringing strokes and the graph
// line.
const QColor kMercury(178, 24, 0);
const QColor kInk(74, 42, 16);           // warm dark brown for outlines and glyphs
const QColor kGlassEdge(112, 128, 142);  // cool grey-blue edge of the glass

// Set once by main before anything is written; writeWav and savePng put every file here.
QDir outDir;
// Cleared by any failed write; the remaining files are still made, and main then exits with 1.
bool ok = true;

// ---------------------------------------------------------------- sounds

using Samples = std::vector<double>;

// Sample counts truncate: 0.12 s gives 2646 samples.
Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// Raised-cosine fades keep every start and end free of clicks.
double fadeGain(double t, double length, double attack, double release) {
  // The two ramps multiply, so on a tone too short for both they overlap. The attack rises from 0
  // at t = 0 to 1 at t = attack; the release falls to 0 at t = length.
  double g = 1.0;
  if (t < attack) g *= 0.5 - 0.5 * std::cos(kPi * t / attack);
  if (t > length - release) g *= 0.5 - 0.5 * std::cos(kPi * std::max(0.0, length - t) / release);
  return g;
}

// A tone whose frequency may glide; the phase is integrated so glides stay smooth.
// wave(phase, t) gets the phase in cycles.
Samples tone(double seconds, const std::function<double(double)>& freq,
             const std::function<double(double, double)>& wave, double attack = 0.006,
             double release = 0.02) {
  Samples s(static_cast<size_t>(seconds * kRate));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    s[i] = wave(phase, t) * fadeGain(t, seconds, attack, release);
    // Phase advances after each sample, so every tone starts at phase 0; at a fixed 1000 Hz the
    // step is 1000/22050, about 0.045 cycles per sample, and a glide only changes that step.
    phase += freq(t) / kRate;
  }
  return s;
}

std::function<double(double)> fixedHz(double hz) {
  return [hz](double) { return hz; };
}

// Sum of harmonics with the given weights (index 0 = fundamental).
std::function<double(double, double)> partials(std::vector<double> weights) {
  // weights is captured by value, so the function keeps its own copy. Harmonic n+1 gets
  // weights[n]: {1, 0.3, 0.15} weights the fundamental, second and third.
  return [weights](double phase, double) {
    double v = 0;
    for (size_t n = 0; n < weights.size(); ++n) v += weights[n] * std::sin(2 * kPi * (n + 1) * phase);
    return v;
  };
}

// Band-limited square wave: odd harmonics below maxHz.
double softSquare(double phase, double fundamental, double maxHz) {
  double v = 0;
  // Odd harmonics at 1/n strength while n times the fundamental stays under maxHz: 165 Hz under
  // 4500 gives n = 1 to 27, fourteen terms; 2048 Hz under 9000 gives only n = 1 and 3.
  for (int n = 1; n * fundamental < maxHz; n += 2) v += std::sin(2 * kPi * n * phase) / n;
  return v;
}

void append(Samples& into, const Samples& part) { into.insert(into.end(), part.begin(), part.end()); }

void mixAt(Samples& into, const Samples& part, double at) {
  // The start truncates to a whole sample: 0.16 s is sample 3528.
  const size_t start = static_cast<size_t>(at * kRate);
  // Grows into with silence until the part fits; overlapping parts add rather than replace.
  if (into.size() < start + part.size()) into.resize(start + part.size(), 0.0);
  for (size_t i = 0; i < part.size(); ++i) into[start + i] += part[i];
}

// s is taken by value, so the tail appended below leaves the caller's samples alone.
void writeWav(const char* name, Samples s) {
  // A short quiet tail keeps repeated plays of an alarm apart.
  append(s, silence(0.12));
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  // Scales the loudest sample to 0.8 of full scale; an all-zero signal gets gain 0 instead of a
  // division by zero.
  const double gain = peak > 0 ? 0.8 / peak : 0;
  QByteArray pcm;
  for (double v : s) {
    // Clamped to [-1, 1], scaled to 16 bits, then written low byte first.
    const auto q = static_cast<int16_t>(std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767));
    pcm.append(char(q & 0xff)).append(char((q >> 8) & 0xff));
  }
  auto u32 = [](QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [](QByteArray& b, uint16_t v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
  QByteArray out("RIFF");
  // RIFF size: the 36 header bytes after this field ("WAVE", the 24-byte fmt chunk, the data
  // chunk's 8-byte header) plus the samples.
  u32(out, 36 + pcm.size());
  out.append("WAVEfmt ");
  // Length of the fmt chunk's body, 16 bytes for plain PCM.
  u32(out, 16);
  u16(out, 1);  // PCM
  u16(out, 1);  // mono
  u32(out, kRate);
  // Byte rate, then block alignment: two bytes per mono 16-bit sample.
  u32(out, kRate * 2);
  u16(out, 2);
  u16(out, 16);
  out.append("data");
  u32(out, pcm.size());
  out.append(pcm);
  QFile f(outDir.filePath(QString::fromLatin1(name)));
  // A failed open and a short write both count as failure.
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) {
    std::fprintf(stderr, "cannot write %s\n", name);
    ok = false;
  }
}

void makeSounds() {
  // Bleep: one bright beep.
  writeWav("bleep.wav", tone(0.32, fixedHz(1000), partials({1, 0.3, 0.15})));

  // Bleep2: two quick higher beeps.
  {
    Samples s;
    // One buffer appended twice, with 70 ms between.
    const Samples b = tone(0.13, fixedHz(1200), partials({1, 0.25, 0.1}));
    append(s, b);
    append(s, silence(0.07));
    append(s, b);
    writeWav("bleep2.wav", s);
  }

  // Ready: a rising three-note chime with bell-like decay.
  {
    Samples s;
    const double notes[] = {783.99, 1046.5, 1318.5};
    for (int k = 0; k < 3; ++k) {
      const double f = notes[k];
      // Three partials, each decaying at its own rate, the last at 2.76 times the note rather than
      // a whole multiple; the higher ones die away first.
      const Samples bell = tone(
          0.95, fixedHz(f),
          [](double p, double t) {
            return std::exp(-t / 0.28) * std::sin(2 * kPi * p) +
                   0.35 * std::exp(-t / 0.12) * std::sin(4 * kPi * p) +
                   0.12 * std::exp(-t / 0.06) * std::sin(2 * kPi * 2.76 * p);
          },
          0.004, 0.05);
      // Notes start 0.16 s apart but each lasts 0.95 s, so mixAt sums the overlaps; the whole is
      // 0.32 + 0.95 = 1.27 s long.
      mixAt(s, bell, 0.16 * k);
    }
    writeWav("ready.wav", s);
  }

  // Buzz: a low rasping tone with a fast flutter.
  writeWav("buzz.wav", tone(0.65, fixedHz(165), [](double p, double t) {
             // The loudness swings between 0.5 and 1.0 of the square, 24 times a second.
             return softSquare(p, 165, 4500) * (0.75 + 0.25 * std::sin(2 * kPi * 24 * t));
           }));

  // Attention: three rising sweeps.
  {
    Samples s;
    // The frequency climbs linearly from 700 Hz at the start to 1400 Hz at 0.22 s.
    const Samples sweep = tone(
        0.22, [](double t) { return 700 + 700 * t / 0.22; }, partials({1, 0.2, 0.2}), 0.006, 0.025);
    for (int k = 0; k < 3; ++k) {
      append(s, sweep);
      // Gaps only between sweeps; writeWav adds the closing silence.
      if (k < 2) append(s, silence(0.06));
    }
    writeWav("attention.wav", s);
  }

  // TooDoo: a high and a low tone with a gentle vibrato.
  {
    auto voice = [](double p, double t) {
      (void)t;
      // The 6π and 10π terms are the third and fifth harmonics.
      return std::sin(2 * kPi * p) + 0.3 * std::sin(6 * kPi * p) + 0.12 * std::sin(10 * kPi * p);
    };
    auto vibrato = [](double base) {
      // Vibrato of ±0.6% at 6 Hz, about ±5.3 Hz around 880.
      return [base](double t) { return base * (1 + 0.006 * std::sin(2 * kPi * 6 * t)); };
    };
    Samples s;
    append(s, tone(0.3, vibrato(880), voice, 0.01, 0.04));
    append(s, silence(0.04));
    append(s, tone(0.42, vibrato(659.25), voice, 0.01, 0.08));
    writeWav("toodoo.wav", s);
  }

  // Digi: the four-beep pattern of a digital watch, twice.
  {
    Samples s;
    const Samples beep = tone(
        0.065, fixedHz(2048), [](double p, double) { return softSquare(p, 2048, 9000); }, 0.003, 0.006);
    for (int group = 0; group < 2; ++group) {
      for (int k = 0; k < 4; ++k) {
        append(s, beep);
        append(s, silence(0.05));
      }
      // Only the first group is followed by the longer pause.
      if (group == 0) append(s, silence(0.2));
    }
    writeWav("digi.wav", s);
  }

  // Croak: two throaty falling croaks, harmonics shaped by two formants.
  {
    auto croak = [](double seconds, double f0) {
      // Pitch falls linearly from 1.1 to 0.85 times f0 over each croak: 105 Hz runs from 115.5
      // down to 89.25.
      return tone(
          seconds, [f0, seconds](double t) { return f0 * (1.1 - 0.25 * t / seconds); },
          [f0](double p, double t) {
            double v = 0;
            for (int n = 1; n <= 40; ++n) {
              const double hz = n * f0;
              // Each harmonic is weighted by its distance from 480 Hz (width 220) and, at half
              // strength, from 1250 Hz (width 300), so harmonics near those peaks dominate
              // whatever the fundamental. The weights use the fixed f0, not the gliding pitch.
              const double w = std::exp(-std::pow(hz - 480, 2) / (2 * 220.0 * 220.0)) +
                               0.5 * std::exp(-std::pow(hz - 1250, 2) / (2 * 300.0 * 300.0));
              v += w * std::sin(2 * kPi * n * p);
            }
            // |sin(26πt)| peaks 26 times a second, pulsing the loudness between 0.45 and 1.0.
            return v * (0.45 + 0.55 * std::abs(std::sin(kPi * 26 * t)));
          },
          0.015, 0.06);
    };
    Samples s;
    append(s, croak(0.32, 105));
    append(s, silence(0.12));
    append(s, croak(0.4, 95));
    writeWav("croak.wav", s);
  }

  // Squeak: two quick up-and-down chirps, like a rubber toy.
  {
    // Starts at 1900 Hz, peaks at 3400 Hz at t = 0.10625 s, and ends near 2780 Hz, since the
    // sine's argument only reaches 0.8π.
    const Samples chirp = tone(
        0.17, [](double t) { return 1900 + 1500 * std::sin(kPi * t / 0.17 * 0.8); }, partials({1, 0.15}),
        0.005, 0.03);
    Samples s;
    append(s, chirp);
    append(s, silence(0.09));
    append(s, chirp);
    writeWav("squeak.wav", s);
  }
}

// ---------------------------------------------------------------- pictures

// The scale the pictures are drawn at: 1, and 2 and 3 for screens of that
// device pixel ratio, saved with "@2x" and "@3x" names beside the 1x ones.
int scale = 1;

QImage canvas(int w, int h) {
  // Pixel size is the logical size times scale; callers apply p.scale(scale, scale) to draw in
  // logical units.
  QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
  // QImage pixel data starts uninitialised; the transparent fill keeps undrawn areas clear.
  img.fill(Qt::transparent);
  return img;
}

void savePng(const QImage& img, const char* name) {
  QString file = QString::fromLatin1(name);
  if (scale > 1) file.insert(file.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
  if (!img.save(outDir.filePath(file), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", name);
    ok = false;
  }
}

// Deterministic noise so every run makes the same bytes.
struct Lcg {
  // A fixed seed, so every run draws the same noise.
  uint32_t state = 12345u;
  double next() {
    // The unsigned multiply wraps modulo 2^32.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 give a value in [0, 1).
    return (state >> 8) / double(1u << 24);
  }
};

void makeThermometer() {
  const int w = 96, h = 273;
  // The program paints in units x -1..1 and y -1.15..0.33; these map them to pixels.
  auto X = [&](double x) { return (x + 1) * w / 2; };
  // X maps -1 to 0 and 1 to 96; Y maps -1.15 to 0 and 0.33 to 273, so Y(0) is about 212.1.
  auto Y = [&](double y) { return (y + 1.15) * h / 1.48; };

  QImage img = canvas(w, h);
  QPainter p(&img);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);

  // Ivory card behind the glass, light so the printed scale reads well.
  QLinearGradient card(0, 0, 0, h);
  card.setColorAt(0, QColor(255, 253, 245));
  card.setColorAt(1, QColor(246, 236, 214));
  p.setPen(QPen(QColor(196, 172, 130), 1));
  p.setBrush(card);
  // Half-unit offsets put the one-unit outline on pixel centres; the second rectangle is a light
  // inner rim.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 7, 7);
  p.setPen(QPen(QColor(255, 255, 255, 170), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 6, 6);

  // X(-0.07) is 44.64 and X(0) is 48, so cx is 46.32.
  const double cx = (X(-0.07) + X(0)) / 2;  // centre of the bore the mercury fills
  const double boreL = X(-0.07), boreR = X(0);
  const double tubeHalf = 4.6;
  const double tubeTop = Y(-1.085);
  // The bulb centre is given in pixels, not program units.
  const QPointF bulbC(cx, 234);
  const double bulbR = 15.5;

  QPainterPath glass;
  // The tube runs down to the bulb's centre and is united with the circle, so the outline has no
  // seam at the join.
  glass.addRoundedRect(QRectF(cx - tubeHalf, tubeTop, 2 * tubeHalf, bulbC.y() - tubeTop), tubeHalf, tubeHalf);
  QPainterPath bulb;
  bulb.addEllipse(bulbC, bulbR, bulbR);
  glass = glass.united(bulb);

  // Soft shadow to lift the glass off the card.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 90, 50, 40));
  // Drawn before the glass, which then covers all of it but the offset edge.
  p.drawPath(glass.translated(1.2, 1.4));

  QLinearGradient glassFill(cx - bulbR, 0, cx + bulbR, 0);
  glassFill.setColorAt(0, QColor(214, 226, 236));
  glassFill.setColorAt(0.35, QColor(252, 254, 255));
  glassFill.setColorAt(0.7, QColor(232, 240, 246));
  glassFill.setColorAt(1, QColor(196, 210, 222));
  p.setBrush(glassFill);
  p.setPen(QPen(kGlassEdge, 1.1));
  p.drawPath(glass);

  // Empty bore above the scale's bottom.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(205, 212, 220));
  // The bore reaches 2 px past Y(0); the mercury drawn next covers that overlap, leaving no gap at
  // the join.
  p.drawRoundedRect(QRectF(boreL, Y(-1.03), boreR - boreL, Y(0) - Y(-1.03) + 2), 1.6, 1.6);

  // Mercury reservoir: the bore below the scale and the bulb, in the program's mercury red.
  p.setBrush(kMercury);
  // Mercury fills the bore from Y(0) to the bulb centre; the inner bulb circle covers the rest.
  p.drawRect(QRectF(boreL, Y(0), boreR - boreL, bulbC.y() - Y(0)));
  const double innerR = bulbR - 2.6;
  QRadialGradient shine(bulbC + QPointF(-4, -4), innerR * 1.3);
  shine.setColorAt(0, kMercury.lighter(135));
  shine.setColorAt(0.45, kMercury);
  shine.setColorAt(1, kMercury.darker(130));
  p.setBrush(shine);
  p.drawEllipse(bulbC, innerR, innerR);

  // Glass highlights.
  p.setPen(QPen(QColor(255, 255, 255, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(cx - tubeHalf + 1.6, tubeTop + 5), QPointF(cx - tubeHalf + 1.6, bulbC.y() - bulbR - 2));
  p.setPen(QPen(QColor(255, 255, 255, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
  // Angles are in sixteenths of a degree: the arc starts at 110° and spans 55°, on the bulb's
  // upper left.
  p.drawArc(QRectF(bulbC.x() - innerR + 3, bulbC.y() - innerR + 3, 2 * innerR - 6, 2 * innerR - 6), 110 * 16,
            55 * 16);

  // Ticks at every tenth of the scale, longer at the ends and the middle; short ones halfway.
  for (int k = 0; k <= 20; ++k) {
    // On a device pixel's centre, so the tick stays sharp.
    const double y = (std::round(Y(-k / 20.0) * scale) + 0.5) / scale;
    // k runs 0 to 20, from Y(0) at the bottom to Y(-1) at the top. At scale 2, Y(-0.5) ≈ 119.93
    // becomes 239.86, rounds to 240, and lands at (240 + 0.5) / 2 = 120.25. k = 0, 10 and 20 are
    // longest, the other even k major, odd k the short halfway ticks.
    const bool major = k % 2 == 0;
    const bool long_ = k % 10 == 0;
    const double reach = long_ ? 6.0 : major ? 5.4 : 3.4;
    p.setPen(QPen(major ? QColor(92, 70, 48) : QColor(130, 110, 88), major ? 1.0 : 0.8));
    // One tick on each side, stopping 0.8 inside the glass edge.
    p.drawLine(QPointF(cx - reach, y), QPointF(cx - tubeHalf + 0.8, y));
    p.drawLine(QPointF(cx + tubeHalf - 0.8, y), QPointF(cx + reach, y));
  }
  p.end();
  savePng(img, "thermometer.png");
}

// The panel's outline: a body with large rounded corners and a tab on top for the title-bar buttons.
QPainterPath panelOutline() {
  QPainterPath body;
  // The tab overlaps the body's top by 14 units, so the union is one shape.
  body.addRoundedRect(QRectF(1, 22, 208, 305), 24, 20);
  QPainterPath tab;
  tab.addRoundedRect(QRectF(64, 1, 86, 35), 10, 5);
  return body.united(tab);
}

void makeBackground() {
  const int w = 209, h = 328;
  // No transparent fill: the gradient below covers every pixel.
  QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&img);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w * 0.35, h);
    g.setColorAt(0, QColor(255, 246, 226));
    g.setColorAt(0.55, QColor(252, 226, 184));
    g.setColorAt(1, QColor(240, 196, 138));
    p.fillRect(QRect(0, 0, w, h), g);

    // Soft light from the top left.
    QRadialGradient glow(QPointF(50, 60), 170);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, w, h), glow);
  }

  // Fine paper grain with faint horizontal fibres.
  Lcg rnd;
  // One random offset per device-pixel row, within ±1.5, makes the fibres.
  std::vector<double> fibre(img.height());
  for (double& f : fibre) f = (rnd.next() - 0.5) * 3.0;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // Each pixel gets noise within ±3.5 plus its row's offset, the same for all three channels,
      // clamped to 0..255.
      const double d = (rnd.next() - 0.5) * 7.0 + fibre[y];
      const QRgb c = line[x];
      auto ch = [d](int v) { return std::clamp(int(std::lround(v + d)), 0, 255); };
      line[x] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
    }
  }

  QPainter p(&img);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = panelOutline();
  // Strokes are clipped to the outline, so only their inner halves show.
  p.setClipPath(outline);
  // Bevel: light edge top left, warm shadow bottom right, then a fine rim.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 3));
  // Shifted down-right, the light stroke shows along the top and left inside the clip; the shadow,
  // shifted up-left, shows along the bottom and right.
  p.drawPath(outline.translated(1.5, 1.5));
  p.setPen(QPen(QColor(150, 92, 30, 90), 3));
  p.drawPath(outline.translated(-1.5, -1.5));
  p.setPen(QPen(QColor(150, 96, 40), 2));
  p.drawPath(outline);

  // A recessed strip in the tab where the three buttons sit.
  const QRectF well(70.5, 5.5, 73, 20);
  p.setPen(QPen(QColor(255, 255, 255, 140), 1));
  p.setBrush(QColor(200, 140, 70, 45));
  // A light line half a unit down-right under the dark rim reads as a sunken edge.
  p.drawRoundedRect(well.translated(0.5, 0.5), 4, 4);
  p.setPen(QPen(QColor(150, 96, 40, 120), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(well, 4, 4);
  p.end();
  savePng(img, "background.png");
}

enum class Glyph { Question, Minus, Cross };

void makeFace(Glyph glyph, bool down, const char* name) {
  QImage img = canvas(19, 17);
  QPainter p(&img);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  // Half-unit offsets put the one-unit border on pixel centres at scale 1.
  const QRectF box(0.5, 0.5, 18, 16);
  QLinearGradient g(0, 0, 0, 17);
  if (down) {
    g.setColorAt(0, QColor(214, 142, 70));
    g.setColorAt(1, QColor(238, 180, 112));
  } else {
    g.setColorAt(0, QColor(255, 236, 206));
    g.setColorAt(0.5, QColor(250, 204, 146));
    g.setColorAt(1, QColor(232, 166, 94));
  }
  p.setPen(QPen(down ? QColor(110, 62, 20) : QColor(150, 96, 40), 1));
  p.setBrush(g);
  p.drawRoundedRect(box, 3.5, 3.5);
  p.setBrush(Qt::NoBrush);
  if (down) {
    // Inner shadow along the top and left: the face sits lower.
    p.setPen(QPen(QColor(90, 45, 10, 110), 1));
    p.drawLine(QPointF(2.5, 1.5), QPointF(16.5, 1.5));
    p.drawLine(QPointF(1.5, 2.5), QPointF(1.5, 14.5));
  } else {
    p.setPen(QPen(QColor(255, 255, 255, 190), 1));
    p.drawLine(QPointF(3, 1.5), QPointF(16, 1.5));
  }

  const double shift = down ? 1 : 0;
  // Only the glyph moves; the box is already drawn.
  p.translate(shift, shift);
  const QColor ink = down ? kInk.darker(120) : kInk;
  QPen pen(ink, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  switch (glyph) {
    case Glyph::Question: {
      QPainterPath q;
      q.moveTo(6.4, 5.6);
      q.cubicTo(6.4, 3.0, 12.6, 2.6, 12.6, 5.8);
      q.cubicTo(12.6, 7.8, 9.5, 8.0, 9.5, 10.2);
      p.drawPath(q);
      // The dot is filled with no outline.
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(9.5, 13.2), 1.15, 1.15);
      break;
    }
    case Glyph::Minus:
      p.setPen(QPen(ink, 2.1, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5.5, 8.5), QPointF(13.5, 8.5));
      break;
    case Glyph::Cross:
      p.drawLine(QPointF(6.2, 5.2), QPointF(12.8, 11.8));
      p.drawLine(QPointF(12.8, 5.2), QPointF(6.2, 11.8));
      break;
  }
  p.end();
  savePng(img, name);
}

// A thermometer icon drawn in a 32-unit square, scaled to the requested size.
void drawThermometerIcon(QPainter& p, double cx, double top, double bulbY, double tubeHalf, double bulbR,
                         double mercuryTop, bool ticks) {
  QPainterPath glass;
  glass.addRoundedRect(QRectF(cx - tubeHalf, top, 2 * tubeHalf, bulbY - top), tubeHalf, tubeHalf);
  QPainterPath bulb;
  bulb.addEllipse(QPointF(cx, bulbY), bulbR, bulbR);
  glass = glass.united(bulb);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 40, 20, 50));
  p.drawPath(glass.translated(0.8, 0.9));

  QLinearGradient gf(cx - bulbR, 0, cx + bulbR, 0);
  gf.setColorAt(0, QColor(206, 220, 232));
  gf.setColorAt(0.4, QColor(255, 255, 255));
  gf.setColorAt(1, QColor(190, 206, 220));
  p.setBrush(gf);
  p.setPen(QPen(QColor(70, 78, 90), 1.2));
  p.drawPath(glass);

  // The bore is 45% as wide as the tube.
  const double boreHalf = tubeHalf * 0.45;
  p.setPen(Qt::NoPen);
  p.setBrush(kMercury);
  // Mercury runs from mercuryTop down to the bulb centre, where the bulb circle takes over.
  p.drawRoundedRect(QRectF(cx - boreHalf, mercuryTop, 2 * boreHalf, bulbY - mercuryTop), boreHalf, boreHalf);
  const double innerR = bulbR - 1.7;
  QRadialGradient shine(QPointF(cx - innerR * 0.35, bulbY - innerR * 0.35), innerR * 1.3);
  shine.setColorAt(0, QColor(236, 80, 50));
  shine.setColorAt(0.5, kMercury);
  shine.setColorAt(1, kMercury.darker(135));
  p.setBrush(shine);
  p.drawEllipse(QPointF(cx, bulbY), innerR, innerR);
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QPointF(cx - innerR * 0.4, bulbY - innerR * 0.4), innerR * 0.28, innerR * 0.28);

  if (ticks) {
    p.setPen(QPen(QColor(70, 60, 50), 1.0, Qt::SolidLine, Qt::FlatCap));
    // Five ticks right of the tube, evenly spaced; with makeThermometerIcon's values the span is
    // 12.8 and ticks sit at 4.5, 7.06, 9.62, 12.18 and 14.74. Even k are longer.
    const double span = bulbY - bulbR - top - 4;
    for (int k = 0; k < 5; ++k) {
      const double y = top + 3 + k * span / 5;
      p.drawLine(QPointF(cx + tubeHalf + 0.8, y), QPointF(cx + tubeHalf + (k % 2 == 0 ? 3.6 : 2.4), y));
    }
  }
}

void makeThermometerIcon(int size, const char* name) {
  QImage img = canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Only size / 32 is applied, not the global scale; makePictures calls this after resetting scale
  // to 1, so canvas and drawing agree. Size 64 gives a factor of 2.
  p.scale(size / 32.0, size / 32.0);
  drawThermometerIcon(p, 14.5, 1.5, 24.5, 4.0, 6.2, 9.0, true);
  p.end();
  savePng(img, name);
}

void makeSensorIcon() {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The same shape moved left and without ticks, leaving room for the waves.
  drawThermometerIcon(p, 9.5, 1.5, 24.5, 3.8, 6.0, 10.0, false);
  // Waves leaving the sensor: it reports its readings.
  const QPointF src(12.5, 10.5);
  // Radii 6, 11 and 16, fading from alpha 255 to 165; each arc spans -40° to 40°, so they open to
  // the right.
  for (int k = 0; k < 3; ++k) {
    const double r = 6 + k * 5;
    p.setPen(QPen(QColor(36, 104, 176, 255 - k * 45), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(src.x() - r, src.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
  }
  p.end();
  savePng(img, "vovovizingsettings.png");
}

void makeBellIcon() {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bell;
  // The path is symmetric about x = 16.
  bell.moveTo(16, 4.5);
  bell.cubicTo(9.5, 4.5, 8.5, 10, 8.5, 15);
  bell.cubicTo(8.5, 19, 7.5, 21, 4.5, 23.5);
  bell.lineTo(27.5, 23.5);
  bell.cubicTo(24.5, 21, 23.5, 19, 23.5, 15);
  bell.cubicTo(23.5, 10, 22.5, 4.5, 16, 4.5);
  bell.closeSubpath();

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 40, 10, 55));
  // Shadow, clapper and knob go first, so the bell body drawn later covers the clapper's top and
  // the knob's lower part.
  p.drawPath(bell.translated(0.8, 1));
  // Clapper below the rim.
  QRadialGradient cg(QPointF(15.3, 25.3), 3);
  cg.setColorAt(0, QColor(255, 226, 140));
  cg.setColorAt(1, QColor(170, 110, 20));
  p.setBrush(cg);
  p.setPen(QPen(QColor(110, 68, 8), 1));
  p.drawEllipse(QPointF(16, 26), 2.6, 2.6);
  // Knob on top.
  p.drawEllipse(QPointF(16, 3.6), 1.9, 1.9);

  QLinearGradient g(8, 0, 24, 0);
  g.setColorAt(0, QColor(240, 180, 40));
  g.setColorAt(0.35, QColor(255, 236, 150));
  g.setColorAt(1, QColor(200, 130, 16));
  p.setBrush(g);
  p.setPen(QPen(QColor(110, 68, 8), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(bell);
  // Rim band.
  p.setBrush(QColor(214, 146, 24));
  p.drawRoundedRect(QRectF(4, 22.3, 24, 2.6), 1.3, 1.3);
  // Shine.
  p.setPen(QPen(QColor(255, 255, 255, 190), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 9), QPointF(11.2, 17));
  // Ringing strokes on both sides.
  p.setPen(QPen(kMercury, 1.5, Qt::SolidLine, Qt::RoundCap));
  // The left arc spans 110° to 180°, the right 0° to 70°.
  p.drawArc(QRectF(0.5, 6, 8, 12), 110 * 16, 70 * 16);
  p.drawArc(QRectF(23.5, 6, 8, 12), 0, 70 * 16);
  p.end();
  savePng(img, "alarmsettings.png");
}

void makeGraphIcon(int size, const char* name) {
  QImage img = canvas(size, size);
  QPainter p(&img);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size / 32.0;
  // One painter unit is s * scale device pixels, so this is one device pixel: 2 units for the
  // 16-pixel icon at scale 1, 1/3 unit at 32 and scale 3.
  const double hair = 1.0 / (s * scale);  // keeps thin lines one device pixel wide
  p.scale(s, s);

  p.setPen(QPen(QColor(120, 100, 80), hair));
  QLinearGradient card(0, 2, 0, 30);
  card.setColorAt(0, QColor(255, 255, 255));
  card.setColorAt(1, QColor(240, 236, 228));
  p.setBrush(card);
  p.drawRoundedRect(QRectF(1.5, 2.5, 29, 27), 3, 3);

  // Grid.
  if (size >= 32) {
    p.setPen(QPen(QColor(210, 200, 186), hair));
    for (int k = 1; k <= 3; ++k) p.drawLine(QPointF(7, 5 + k * 5.5), QPointF(28, 5 + k * 5.5));
  }
  // Axes.
  p.setPen(QPen(QColor(60, 50, 40), 1.3, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 25.5));
  p.drawLine(QPointF(6.5, 25.5), QPointF(28, 25.5));

  const QPointF pts[] = {{8, 21}, {12.5, 16}, {16.5, 18.5}, {21, 10.5}, {26.5, 8}};
  // The 16-pixel icon skips the grid, the second line and the markers, and thickens the main pens
  // (1.92 and 2.6) so they stay visible.
  p.setPen(QPen(QColor(36, 104, 176, 170), 1.2 * (size >= 32 ? 1 : 1.6), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  const QPointF low[] = {{8, 23}, {12.5, 21.5}, {16.5, 22}, {21, 18}, {26.5, 17}};
  if (size >= 32) p.drawPolyline(low, 5);
  p.setPen(QPen(kMercury, size >= 32 ? 2.0 : 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The mercury line is drawn over the paler second series.
  p.drawPolyline(pts, 5);
  if (size >= 32) {
    p.setPen(QPen(Qt::white, 0.9));
    p.setBrush(kMercury);
    // White-edged dots on each point of the main line.
    for (const QPointF& pt : pts) p.drawEllipse(pt, 1.6, 1.6);
  }
  p.end();
  savePng(img, name);
}

// What the main panel shows, also at the higher scales.
void makePanelPictures() {
  // Each call draws at the current scale, so makePictures can repeat this set for 3x, 2x and 1x.
  makeThermometer();
  makeBackground();
  makeFace(Glyph::Question, false, "quesup.png");
  makeFace(Glyph::Question, true, "quesdown.png");
  makeFace(Glyph::Minus, false, "minusup.png");
  makeFace(Glyph::Minus, true, "minusdown.png");
  makeFace(Glyph::Cross, false, "xup.png");
  makeFace(Glyph::Cross, true, "xdown.png");
  makeGraphIcon(32, "graph.png");
}

void makePictures() {
  // The loop ends with scale at 0, which would make zero-size canvases; the reset must come before
  // the 1x-only pictures.
  for (scale = 3; scale >= 1; --scale) makePanelPictures();
  scale = 1;
  makeGraphIcon(16, "graphsmall.png");
  makeThermometerIcon(32, "thermometersmall.png");
  makeThermometerIcon(64, "aathermometerlarge.png");
  makeSensorIcon();
  makeBellIcon();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    // Usage errors exit with 2, failed writes with 1.
    return 2;
  }
  outDir = QDir(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parent directories.
  if (!outDir.exists() && !QDir().mkpath(outDir.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  makeSounds();
  makePictures();
  // Nonzero if any file failed, though the others were still written.
  return ok ? 0 : 1;
}
