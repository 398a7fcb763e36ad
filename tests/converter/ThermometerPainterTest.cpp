/*
 * Renders the thermometer into an off-screen image and inspects its pixels. paint fills a white
 * picture, draws with an optional scale and an empty background pixmap, and ends the painter
 * before the image is returned. mercuryPixelsInRow counts the pixels in one row that exactly equal
 * the mercury colour. The tests check the mapping between user units and pixels, that the column
 * stops at the mercury top with labels on both sides, and that no scale leaves only the
 * background.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "converter/ThermometerPainter.h"

namespace {

const QSize pictureSize(97, 273);

QImage paint(const std::optional<converter::ThermometerScale>& scale) {
  QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  converter::paintThermometer(painter, QSizeF(pictureSize), QPixmap(), scale);
  painter.end();
  return image;
}

int mercuryPixelsInRow(const QImage& image, int row) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, row) == converter::mercuryColour) ++count;
  return count;
}

TEST(ThermometerPainter, MapsUserUnitsOntoThePicture) {
  // User x runs from -1 to 1 across the 97 pixels and user y from -1.15 to 0.33 down the 273, so a
  // more negative y is higher up.
  EXPECT_EQ(converter::toPixels(QSizeF(pictureSize), -1.0, -1.15), QPointF(0, 0));
  EXPECT_EQ(converter::toPixels(QSizeF(pictureSize), 1.0, 0.33), QPointF(97, 273));
  const QPointF back =
      converter::toUserUnits(QSizeF(pictureSize), converter::toPixels(QSizeF(pictureSize), 0.1, -0.5));
  EXPECT_NEAR(back.x(), 0.1, 1e-9);
  EXPECT_NEAR(back.y(), -0.5, 1e-9);
}

TEST(ThermometerPainter, DrawsTheColumnUpToTheMercuryTopAndTheLabels) {
  const converter::ScaleParameters scale{converter::ScaleRange::PositiveInteger, 2, 0};
  const QImage image =
      paint(converter::thermometerScale(converter::Direction::FahrenheitToCelsius, scale, -0.5f));
  const int bottom = int(converter::toPixels(QSizeF(pictureSize), 0, 0).y());
  const int top = int(converter::toPixels(QSizeF(pictureSize), 0, -0.5).y());
  // Two pixels inside each end of the column must hold mercury and two above the top must not,
  // which pins down where the column stops.
  EXPECT_GT(mercuryPixelsInRow(image, bottom - 2), 0);
  EXPECT_GT(mercuryPixelsInRow(image, top + 2), 0);
  EXPECT_EQ(mercuryPixelsInRow(image, top - 2), 0);
  // Label ink left of the column and right of it.
  bool leftInk = false, rightInk = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Pixel 40 is about user x -0.175, so dark pixels that are not mercury fall into a left set
      // and a right set of label ink.
      if (c.lightness() < 128 && c != converter::mercuryColour) (x < 40 ? leftInk : rightInk) = true;
    }
  EXPECT_TRUE(leftInk);
  EXPECT_TRUE(rightInk);
}

TEST(ThermometerPainter, AClearedPictureShowsOnlyTheBackground) {
  QImage background(pictureSize, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::blue);
  // The image is left unfilled, so equality proves that every pixel came from the background
  // pixmap.
  QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  converter::paintThermometer(painter, QSizeF(pictureSize), QPixmap::fromImage(background), std::nullopt);
  painter.end();
  EXPECT_EQ(image, background);
}

}  // namespace
