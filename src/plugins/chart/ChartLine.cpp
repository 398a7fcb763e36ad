#include "chart/ChartLine.h"

#include <QChart>
#include <QPainter>
#include <QValueAxis>
#include <cmath>

namespace {

// Above the axes and below the legend, where Qt Charts puts its series.
constexpr qreal LineZValue = 4;

qreal fraction(qreal v) { return v - std::trunc(v); }

}  // namespace

ChartLine::ChartLine(QChart* chart, QValueAxis* rowAxis, QValueAxis* valueAxis)
    : QGraphicsObject(chart), chart_(chart), rowAxis_(rowAxis), valueAxis_(valueAxis) {
  setZValue(LineZValue);
  connect(chart, &QChart::plotAreaChanged, this, &ChartLine::followPlotArea);
  connect(rowAxis, &QValueAxis::rangeChanged, this, &ChartLine::remap);
  connect(valueAxis, &QValueAxis::rangeChanged, this, &ChartLine::remap);
  followPlotArea(chart->plotArea());
}

void ChartLine::setPoints(const std::vector<qreal>& values) {
  values_ = values;
  remap();
}

void ChartLine::shift(qreal newest) {
  if (values_.empty()) return;
  values_.erase(values_.begin());
  values_.push_back(newest);
  // The rows keep their places on screen: only the heights move left.
  const qsizetype last = screen_.size() - 1;
  for (qsizetype i = 0; i < last; ++i) screen_[i].ry() = screen_[i + 1].y();
  screen_[last].ry() = screenY(newest);
  update();
}

void ChartLine::setPen(const QPen& pen) {
  if (pen == pen_) return;
  prepareGeometryChange();
  pen_ = pen;
  update();
}

QList<QPointF> ChartLine::points() const {
  QList<QPointF> points;
  points.reserve(count());
  for (qsizetype row = 0; row < count(); ++row) points.append(at(row));
  return points;
}

void ChartLine::followPlotArea(const QRectF& plot) {
  prepareGeometryChange();
  plot_ = plot;
  // Out to the whole pixel at the left and top and up to half a pixel past the
  // right and bottom edges, so a line along an edge still shows: the clip Qt
  // Charts gives its own series.
  const qreal right = qMax(fraction(plot.left()), fraction(plot.width() + 0.5));
  const qreal bottom = qMax(fraction(plot.top()), fraction(plot.height() + 0.5));
  clip_ = plot.adjusted(-fraction(plot.left()), -fraction(plot.top()), right, bottom);
  remap();
}

void ChartLine::remap() {
  const qreal rowSpan = rowAxis_->max() - rowAxis_->min();
  const qreal valueSpan = valueAxis_->max() - valueAxis_->min();
  const qreal xScale = rowSpan > 0 ? plot_.width() / rowSpan : 0.0;
  yScale_ = valueSpan > 0 ? -plot_.height() / valueSpan : 0.0;
  yOrigin_ = plot_.bottom() - valueAxis_->min() * yScale_;
  const qreal xOrigin = plot_.left() - rowAxis_->min() * xScale;
  screen_.resize(count());
  for (qsizetype row = 0; row < count(); ++row)
    screen_[row] = QPointF(xOrigin + qreal(row) * xScale, screenY(values_[size_t(row)]));
  update();
}

QRectF ChartLine::boundingRect() const {
  const qreal grow = pen_.widthF() / 2 + 1;
  return plot_.adjusted(-grow, -grow, grow, grow);
}

void ChartLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (screen_.size() < 2) return;
  // The painter comes with the view's render hints, antialiasing among them.
  painter->save();
  painter->setClipRect(clip_);
  painter->setPen(pen_);
  // Segment by segment, as Qt Charts draws a solid line: the same joins.
  for (qsizetype i = 1; i < screen_.size(); ++i) painter->drawLine(screen_[i - 1], screen_[i]);
  painter->restore();
}
