#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPen>
#include <QPolygonF>
#include <vector>

class QChart;
class QValueAxis;

// The chart's line of values, drawn over the plot area by the chart window
// itself. Qt Charts works out the geometry of a whole series again on every
// change (all points mapped, a path built and stroked); here a new reading
// only moves the cached screen points of the others one place to the left.
// Row i stands at i on the row axis; its value is read on the value axis.
class ChartLine : public QGraphicsObject {
  Q_OBJECT

 public:
  ChartLine(QChart* chart, QValueAxis* rowAxis, QValueAxis* valueAxis);

  // All the values anew, oldest first.
  void setPoints(const std::vector<qreal>& values);
  // The oldest value leaves, `newest` enters at the right.
  void shift(qreal newest);
  void setPen(const QPen& pen);

  const QPen& pen() const { return pen_; }
  qsizetype count() const { return qsizetype(values_.size()); }
  // Row and value of a point, as a series would give them.
  QPointF at(qsizetype row) const { return {qreal(row), values_[size_t(row)]}; }
  QList<QPointF> points() const;
  // Where the points are drawn, in the chart's coordinates.
  const QPolygonF& screenPoints() const { return screen_; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void followPlotArea(const QRectF& plot);
  void remap();
  qreal screenY(qreal value) const { return yOrigin_ + value * yScale_; }

  QChart* chart_;
  QValueAxis* rowAxis_;
  QValueAxis* valueAxis_;
  std::vector<qreal> values_;
  QPolygonF screen_;
  QPen pen_;
  QRectF plot_;
  QRectF clip_;
  qreal yOrigin_ = 0;
  qreal yScale_ = 0;
};
