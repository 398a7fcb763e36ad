#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QWidget>
#include <QtEndian>

#include "app/ImageButton.h"
#include "app/WindowChrome.h"
#include "app/WindowRegion.h"
#include "shared/ResourceImages.h"

// The resources live in a static library, so they must be registered by hand.
static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace {

class Resources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerResources(); }
};

QByteArray readResource(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct WaveInfo {
  bool valid = false;
  quint16 format = 0, channels = 0, bits = 0;
  quint32 rate = 0;
  quint32 dataBytes = 0;
};

// Walks the RIFF chunks the way a player does; a wrong size anywhere makes it invalid.
WaveInfo parseWave(const QByteArray& b) {
  WaveInfo w;
  if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return w;
  if (qFromLittleEndian<quint32>(b.constData() + 4) + 8 != quint32(b.size())) return w;
  bool haveFmt = false, haveData = false;
  for (qsizetype pos = 12; pos + 8 <= b.size();) {
    const QByteArray id = b.mid(pos, 4);
    const quint32 len = qFromLittleEndian<quint32>(b.constData() + pos + 4);
    const qsizetype body = pos + 8;
    if (body + qsizetype(len) > b.size()) return w;
    if (id == "fmt " && len >= 16) {
      w.format = qFromLittleEndian<quint16>(b.constData() + body);
      w.channels = qFromLittleEndian<quint16>(b.constData() + body + 2);
      w.rate = qFromLittleEndian<quint32>(b.constData() + body + 4);
      w.bits = qFromLittleEndian<quint16>(b.constData() + body + 14);
      haveFmt = true;
    } else if (id == "data") {
      w.dataBytes = len;
      haveData = true;
    }
    pos = body + len + (len & 1);
  }
  w.valid = haveFmt && haveData;
  return w;
}

TEST_F(Resources, AlarmSoundsArePlayableShortAndDistinct) {
  const char* names[] = {"ATTENTION", "BLEEP", "BLEEP2", "READY", "BUZZ",
                         "TOODOO",    "DIGI",  "CROAK",  "SQUEAK"};
  QSet<QByteArray> seen;
  for (const char* name : names) {
    const QByteArray bytes = readResource(QStringLiteral(":/custom/") + QLatin1String(name));
    ASSERT_FALSE(bytes.isEmpty()) << name;
    const WaveInfo w = parseWave(bytes);
    ASSERT_TRUE(w.valid) << name;
    EXPECT_EQ(w.format, 1) << name;  // plain PCM
    EXPECT_EQ(w.channels, 1) << name;
    EXPECT_EQ(w.bits, 16) << name;
    EXPECT_EQ(w.rate, 22050u) << name;
    const double seconds = double(w.dataBytes) / (w.rate * w.channels * (w.bits / 8));
    EXPECT_GT(seconds, 0.1) << name;
    EXPECT_LT(seconds, 2.1) << name;
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 9);
}

TEST_F(Resources, PicturesHaveTheirDesignSizes) {
  const struct {
    const char* path;
    QSize size;
  } cases[] = {
      {":/custom/101", {96, 273}},
      {":/custom/102", {209, 328}},
      {":/bitmaps/QUESUP", {19, 17}},
      {":/bitmaps/QUESDOWN", {19, 17}},
      {":/bitmaps/MINUSUP", {19, 17}},
      {":/bitmaps/MINUSDOWN", {19, 17}},
      {":/bitmaps/XUP", {19, 17}},
      {":/bitmaps/XDOWN", {19, 17}},
      {":/icons/GRAPH", {32, 32}},
      {":/icons/GRAPHSMALL", {16, 16}},
      {":/icons/THERMOMETERSMALL", {32, 32}},
      {":/icons/AATHERMOMETERLARGE", {64, 64}},
      {":/icons/VOVOVIZINGSETTINGS", {32, 32}},
      {":/icons/ALARMSETTINGS", {32, 32}},
  };
  for (const auto& c : cases) {
    const QImage img(QString::fromLatin1(c.path));
    ASSERT_FALSE(img.isNull()) << c.path;
    EXPECT_EQ(img.size(), c.size) << c.path;
  }
}

TEST_F(Resources, PressedFacesDifferFromRaisedOnes) {
  for (const char* face : {"QUES", "MINUS", "X"}) {
    const QImage up(QStringLiteral(":/bitmaps/%1UP").arg(QLatin1String(face)));
    const QImage down(QStringLiteral(":/bitmaps/%1DOWN").arg(QLatin1String(face)));
    EXPECT_NE(up, down) << face;
  }
}

// The mercury column is painted over the picture in scale units (x -1..1, y -1.15..0.33),
// so the bore and bulb must sit where the column goes and the label areas must stay clear.
TEST_F(Resources, ThermometerLinesUpWithTheMercuryColumn) {
  const QImage img = QImage(QStringLiteral(":/custom/101")).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(img.size(), QSize(96, 273));
  auto px = [](double x) { return int((x + 1) * 96 / 2); };
  auto py = [](double y) { return int((y + 1.15) * 273 / 1.48); };
  auto isMercury = [](QColor c) {
    return c.alpha() == 255 && std::abs(c.red() - 178) < 30 && c.green() < 60 && c.blue() < 40;
  };
  auto isLight = [](QColor c) { return c.alpha() < 40 || c.lightness() > 200; };

  // Just below the bottom of the scale the bore already holds mercury; the bulb is full.
  EXPECT_TRUE(isMercury(img.pixelColor(px(-0.035), py(0) + 3)));
  EXPECT_TRUE(isMercury(img.pixelColor(px(-0.035), py(0.15))));
  // Inside the scale the bore is empty glass, not red.
  EXPECT_FALSE(isMercury(img.pixelColor(px(-0.035), py(-0.5))));
  // Both label columns are light from the top of the scale to its bottom.
  for (int y = py(-1.05); y <= py(-0.01); ++y) {
    for (int x : {px(-0.9), px(-0.6), px(-0.3), px(0.2), px(0.5), px(0.9)}) {
      ASSERT_TRUE(isLight(img.pixelColor(x, y))) << x << "," << y;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens of more than one device pixel to the pixel

namespace {
// The share of 2 by 2 device-pixel blocks that are not one colour: detail
// finer than a pixel of the layout, which a picture blown up from 1x lacks.
double detailShare(const QImage& image) {
  int blocks = 0, detailed = 0;
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      ++blocks;
      detailed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p;
    }
  return blocks ? double(detailed) / blocks : 0.0;
}

QImage renderAt(QWidget& widget, qreal ratio) {
  QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  widget.render(&image, {}, {}, QWidget::DrawChildren);
  return image.convertToFormat(QImage::Format_ARGB32);
}
}  // namespace

TEST_F(Resources, EachPanelPictureComesDrawnForTwiceAndThreeTimesThePixels) {
  const char* paths[] = {":/custom/101",       ":/custom/102",      ":/bitmaps/QUESUP",
                         ":/bitmaps/QUESDOWN", ":/bitmaps/MINUSUP", ":/bitmaps/MINUSDOWN",
                         ":/bitmaps/XUP",      ":/bitmaps/XDOWN",   ":/icons/GRAPH"};
  const struct {
    qreal screen;
    qreal picture;
  } ratios[] = {{0.75, 1}, {1, 1}, {1.25, 2}, {1.5, 2}, {2, 2}, {2.5, 3}, {3, 3}, {4, 3}};
  for (const char* path : paths) {
    const QPixmap plain = resourcePixmap(QString::fromLatin1(path), 1.0);
    for (const auto& r : ratios) {
      SCOPED_TRACE(std::string(path) + " at " + std::to_string(r.screen));
      const QPixmap chosen = resourcePixmap(QString::fromLatin1(path), r.screen);
      EXPECT_EQ(chosen.devicePixelRatio(), r.picture);
      EXPECT_EQ(chosen.size(), plain.size() * r.picture);
      EXPECT_EQ(chosen.deviceIndependentSize(), plain.deviceIndependentSize());
    }
  }
  // The icon offers every scale.
  const QIcon graph = resourceIcon(QStringLiteral(":/icons/GRAPH"));
  EXPECT_EQ(graph.pixmap(QSize(32, 32), 1.0).devicePixelRatio(), 1.0);
  EXPECT_EQ(graph.pixmap(QSize(32, 32), 2.0).devicePixelRatio(), 2.0);
  EXPECT_EQ(graph.pixmap(QSize(32, 32), 3.0).devicePixelRatio(), 3.0);
}

// A title button on a 2x screen shows its 2x drawing pixel for pixel, with
// detail its 1x picture blown up cannot have.
TEST_F(Resources, ATitleButtonAtTwiceThePixelsIsSharperThanItsPlainPictureEnlarged) {
  for (const char* face : {"QUESUP", "MINUSUP", "XUP"}) {
    SCOPED_TRACE(face);
    const QString path = QStringLiteral(":/bitmaps/") + QLatin1String(face);
    ImageButton button;
    button.resize(19, 17);
    button.setPixmap(resourcePixmap(path, 1.0));
    const QImage enlarged = renderAt(button, 2.0);
    button.setPixmap(resourcePixmap(path, 2.0));
    const QImage sharp = renderAt(button, 2.0);
    ASSERT_EQ(sharp.size(), QSize(38, 34));
    EXPECT_EQ(sharp, resourceImage(path + QStringLiteral("@2x")).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(detailShare(enlarged), 0.0);
    EXPECT_GT(detailShare(sharp), 0.2);
    QDir().mkpath(QStringLiteral("screenshots"));
    sharp.save(QStringLiteral("screenshots/%1-2x.png").arg(QLatin1String(face)));
    enlarged.save(QStringLiteral("screenshots/%1-1x-enlarged.png").arg(QLatin1String(face)));
  }
}

// The panel's face at 2x shows its 2x background unchanged, masked or
// painted on a translucent window.
TEST_F(Resources, ThePanelsFaceAtTwiceThePixelsIsItsTwiceDrawnBackground) {
  const QPixmap background = resourcePixmap(QStringLiteral(":/custom/102"), 2.0);
  const QImage expected = background.toImage().convertToFormat(QImage::Format_ARGB32);
  for (bool compositing : {false, true}) {
    SCOPED_TRACE(compositing ? "compositing" : "masked");
    QWidget window;
    window.resize(210, 330);
    WindowChrome chrome(window);
    chrome.setCompositing(compositing);
    chrome.setRegion(BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f));
    QImage face(420, 660, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(2.0);
    face.fill(Qt::transparent);
    {
      QPainter painter(&face);
      chrome.paintFace(painter, background);
    }
    face = face.convertToFormat(QImage::Format_ARGB32);
    // Well inside the outline, away from its edge.
    for (const QPoint& at : {QPoint(100, 200), QPoint(301, 401), QPoint(200, 600), QPoint(350, 80)})
      EXPECT_EQ(face.pixel(at), expected.pixel(at)) << at.x() << ',' << at.y();
  }
}
