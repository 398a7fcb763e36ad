#include <gtest/gtest.h>

#include <ostream>

#include "app/WindowRegion.h"

namespace {

struct RegionCase {
  float twipsPerPixel;
  QRect body;
  QSize bodyCorner;
  QRect tab;
  QSize tabCorner;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.twipsPerPixel << " twips per pixel"; }

class RegionAtResolution : public testing::TestWithParam<RegionCase> {};

TEST_P(RegionAtResolution, DesignPixelsScaleWithTheScreen) {
  const RegionCase c = GetParam();
  const WindowRegion outline = BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f, c.twipsPerPixel, c.twipsPerPixel);
  EXPECT_EQ(outline.body, (RoundedRect{c.body, c.bodyCorner}));
  EXPECT_EQ(outline.tab, (RoundedRect{c.tab, c.tabCorner}));
  EXPECT_EQ(outline.region().boundingRect(), c.body.united(c.tab));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegionAtResolution,
    testing::Values(
        // 208 by 305 from (1, 22); the tab 86 by 35 from (64, 1).
        RegionCase{15.0f, QRect(1, 22, 208, 305), QSize(48, 40), QRect(64, 1, 86, 35), QSize(20, 10)},
        // Everything 1.25 times: 27.5, 187.5 and 12.5 round to the even pixel.
        RegionCase{12.0f, QRect(1, 28, 260, 381), QSize(60, 50), QRect(80, 1, 108, 44), QSize(25, 12)}));

TEST(WindowRegion, CornersAreCutAndTheTabIsInside) {
  const QRegion region = BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f).region();
  const QPoint outside[] = {
      {1, 22},  {208, 22},  {1, 326}, {208, 326},  // the body's corners
      {64, 1},  {149, 1},                          // the tab's top corners
      {3, 24},  {206, 324},                        // a little way into a corner
      {30, 10}, {180, 10},                         // beside the tab
      {0, 100}, {209, 100}, {100, 0}, {100, 327},  // beyond the edges
  };
  for (const QPoint& p : outside) EXPECT_FALSE(region.contains(p)) << p.x() << "," << p.y();
  const QPoint inside[] = {{107, 18}, {1, 100}, {208, 100}, {100, 326}, {12, 30}, {64, 30}, {70, 2}};
  for (const QPoint& p : inside) EXPECT_TRUE(region.contains(p)) << p.x() << "," << p.y();
  // The tab and the body make one shape: the tab joins the body's top edge.
  EXPECT_TRUE(region.contains(QRect(64, 18, 86, 10)));
}

TEST(WindowRegion, ScaleAndOffsetMoveTheShapeButNotTheCorners) {
  const WindowRegion outline = BuildWindowRegion(2.0f, 0.5f, 10.0f, -3.0f);
  EXPECT_EQ(outline.body.rect, QRect(QPoint(12, 8), QSize(416, 152)));  // 11 -> 12 and 160.5 -> 160
  EXPECT_EQ(outline.body.corner, QSize(96, 20));
  EXPECT_EQ(outline.tab.rect.topLeft(), QPoint(138, -2));
}

TEST(WindowRegion, ThePaintedOutlineFollowsTheMask) {
  const WindowRegion outline = BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f);
  const QRegion region = outline.region();
  const QPainterPath path = outline.outline();
  // Every pixel of the mask has its centre inside the painted outline, and
  // every pixel left out has its centre outside it.
  for (int y = 0; y < 330; ++y)
    for (int x = 0; x < 210; ++x)
      ASSERT_EQ(region.contains(QPoint(x, y)), path.contains(QPointF(x + 0.5, y + 0.5))) << x << "," << y;
}

}  // namespace
