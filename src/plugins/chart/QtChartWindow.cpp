#include "chart/QtChartWindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QVBoxLayout>
#include <QValueAxis>

#include "chart/ChartHost.h"
#include "chart/ChartLine.h"
#include "chart/ChartSaving.h"
#include "shared/Clock.h"
#include "shared/ResourceImages.h"
#include "shared/UserMessages.h"
#include "shared/WindowKeys.h"

namespace {

template <typename T>
T* named(T* widget, const char* name, const QString& accessibleName, const QString& toolTip = QString()) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setAccessibleName(accessibleName);
  if (!toolTip.isEmpty()) {
    widget->setToolTip(toolTip);
    widget->setAccessibleDescription(toolTip);
  }
  return widget;
}

// A clearly thick line, in place of the 30 units of the original chart control.
constexpr qreal LineWidth = 3.0;
// Room between two time labels.
constexpr int LabelGap = 24;
// Room between the plot's lower edge and the time labels.
constexpr qreal LabelTop = 4.0;

void colour(QWidget* widget, const QColor& background, const QColor& text) {
  // The boxes of the check and option indicators keep the style's colours,
  // so they stay visible on black.
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) palette.setColor(role, background);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, text);
    palette.setColor(QPalette::Inactive, role, text);
    palette.setColor(QPalette::Disabled, role, Qt::gray);
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

QtChartWindow::QtChartWindow(ChartHost& host, UserMessages& messages, const Clock& clock, QString chartsDir,
                   QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(host),
      messages_(messages),
      clock_(clock),
      chartsDir_(std::move(chartsDir)) {
  setObjectName(QStringLiteral("frmGraph"));
  setWindowTitle(QStringLiteral("Ostrela Chart"));
  resize(640, 460);
  buildControls();
  closeOnEscape(*this);
  connect(ChkActivate, &QCheckBox::toggled, this, [this] { ChkActivate_Click(); });
  connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
  connect(CmdGraph, &QPushButton::clicked, this, [this] { CmdGraph_Click(); });
}

QtChartWindow::~QtChartWindow() = default;

void QtChartWindow::buildControls() {
  auto* top = new QVBoxLayout(this);

  chart_ = new QChart;
  MSChart1 = named(new QChartView(chart_, this), "MSChart1", QStringLiteral("Temperature chart"));
  MSChart1->setRenderHint(QPainter::Antialiasing);
  // The line and the time labels move with every point: an index of the
  // scene's items would be rebuilt over and over for nothing.
  MSChart1->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
  top->addWidget(MSChart1, 1);

  auto* row = new QHBoxLayout;
  ChkActivate = named(new QCheckBox(QStringLiteral("Activate"), this), "ChkActivate",
                      QStringLiteral("Activate"), QStringLiteral("Plot each new reading"));
  row->addWidget(ChkActivate);

  PeriodFrame = named(new QGroupBox(this), "PeriodFrame", QStringLiteral("Period"));
  auto* period = new QHBoxLayout(PeriodFrame);
  OpShort = named(new QRadioButton(QStringLiteral("Short Period"), PeriodFrame), "OpShort",
                  QStringLiteral("Short Period"), QStringLiteral("The last 60 readings"));
  OpLong = named(new QRadioButton(QStringLiteral("Long Period"), PeriodFrame), "OpLong",
                 QStringLiteral("Long Period"), QStringLiteral("The last 1000 readings"));
  period->addWidget(OpShort);
  period->addWidget(OpLong);
  row->addWidget(PeriodFrame);

  Check1 = named(new QCheckBox(QStringLiteral("Black Background"), this), "Check1",
                 QStringLiteral("Black Background"));
  row->addWidget(Check1);
  row->addStretch(1);
  CmdGraph =
      named(new QPushButton(QStringLiteral("Save Chart"), this), "CmdGraph", QStringLiteral("Save Chart"),
            QStringLiteral("Save the chart as a picture in the Charts folder"));
  row->addWidget(CmdGraph);
  top->addLayout(row);
}

void QtChartWindow::load() {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/GRAPHSMALL")));
  setUpChart();
  model_.load(mainValues());
  showModel();
  ChkActivate->setChecked(false);
  Check1->setChecked(false);
  axisY_->setTitleText(QStringLiteral("Temp"));
  applyScheme(false);
  OpShort->setChecked(true);
}

void QtChartWindow::setUpChart() {
  chart_->legend()->hide();
  chart_->setBackgroundRoundness(0);
  chart_->setPlotAreaBackgroundVisible(false);  // no border around the plot

  QFont titleFont(QStringLiteral("Arial"), 12);
  titleFont.setBold(true);
  chart_->setTitleFont(titleFont);
  setChartTitle(ChartModel::defaultTitle());

  axisX_ = new QCategoryAxis;
  axisX_->setTitleText(QStringLiteral("Time"));
  axisX_->setLabelsFont(QFont(QStringLiteral("Arial"), 10));
  // Every label is a time of day or "*".
  labelWidth_ = QFontMetrics(axisX_->labelsFont()).horizontalAdvance(QStringLiteral("00:00:00"));
  axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // The axis only keeps the labels' band free: the panel writes the time
  // labels itself, because every change of an axis label lays the whole chart
  // out again, which costs more than handing over all the points.
  axisX_->append(QStringLiteral(" "), 0);
  // Qt Charts draws tick marks with the axis line; the time axis has none.
  axisX_->setLineVisible(false);
  axisY_ = new QValueAxis;
  axisY_->setLabelsFont(QFont(QStringLiteral("Arial")));
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisX_), static_cast<QAbstractAxis*>(axisY_)}) {
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
  }
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  line_ = new ChartLine(chart_, axisX_, axisY_);
  // A wider or narrower plot holds more or fewer time labels.
  connect(chart_, &QChart::plotAreaChanged, this, [this] {
    if (timeLabelRoom() != labelRoom_)
      layoutTimeAxis();
    else
      writeTimeLabels();
  });
}

void QtChartWindow::applyScheme(bool black) {
  const QColor background = black ? Qt::black : Qt::white;
  const QColor text = black ? Qt::white : Qt::black;
  line_->setPen(QPen(black ? QColor(0, 255, 0) : QColor(255, 0, 0), LineWidth));
  chart_->setBackgroundBrush(background);
  chart_->setBackgroundPen(Qt::NoPen);
  chart_->setTitleBrush(text);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisX_), static_cast<QAbstractAxis*>(axisY_)}) {
    axis->setLinePenColor(text);
    axis->setTitleBrush(text);
    axis->setLabelsBrush(text);
  }
  timeLabelBrush_ = text;
  for (QGraphicsSimpleTextItem* label : timeLabels_) label->setBrush(text);
  MSChart1->setBackgroundBrush(background);
  colour(this, background, text);
  colour(PeriodFrame, background, text);
  for (QWidget* w : std::initializer_list<QWidget*>{ChkActivate, Check1, OpShort, OpLong})
    colour(w, background, text);
}

MainPanelValues QtChartWindow::mainValues() const {
  return {host_.mainFahrenheitInput(), host_.mainFromText(), host_.mainToText(), host_.mainDecimalsText()};
}

void QtChartWindow::Command1() {
  if (model_.addPoint(ChkActivate->isChecked(), OpShort->isChecked(), mainValues(), clock_.now().time()))
    showModel();
}

void QtChartWindow::showModel() {
  const auto& rows = model_.rows();
  const bool shifted =
      model_.rowChange() == ChartModel::RowChange::Shifted && line_->count() == qsizetype(rows.size());

  // The axes first: a changed range maps the line's present points anew, and
  // a shift then maps only the newest. An axis whose minimum equals its
  // maximum is drawn with a small span.
  double min = model_.axisMin();
  double max = model_.axisMax();
  if (!(max > min)) {
    min -= 0.5;
    max = min + 1.0;
  }
  axisY_->setRange(min, max);
  axisY_->setTitleText(model_.valueAxisTitle());
  axisX_->setRange(0, qMax<qreal>(1, qreal(rows.size()) - 1));

  if (shifted) {
    // Each row moves one place to the left and the new one enters at the right.
    line_->shift(rows.back().value);
  } else {
    std::vector<qreal> values(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) values[i] = rows[i].value;
    line_->setPoints(values);
  }

  if (shifted && labelRoom_ == timeLabelRoom())
    shiftTimeLabels();
  else
    layoutTimeAxis();
}

int QtChartWindow::timeLabelRoom() const {
  const qreal width = chart_->plotArea().width() > 0 ? chart_->plotArea().width() : MSChart1->width() - 100;
  return qMax(1, int(width) / (labelWidth_ + LabelGap));
}

QGraphicsSimpleTextItem* QtChartWindow::newTimeLabel() {
  auto* label = new QGraphicsSimpleTextItem(chart_);
  label->setFont(axisX_->labelsFont());
  label->setBrush(timeLabelBrush_);
  label->setZValue(1000);  // above the chart's backgrounds
  return label;
}

void QtChartWindow::layoutTimeAxis() {
  labelRoom_ = timeLabelRoom();
  labelRows_ = thinnedLabelRows(int(model_.rows().size()), labelRoom_);
  labelStep_ = thinnedLabelStep(int(model_.rows().size()), labelRoom_);
  while (timeLabels_.size() > labelRows_.size()) {
    delete timeLabels_.back();
    timeLabels_.pop_back();
  }
  while (timeLabels_.size() < labelRows_.size()) {
    timeLabels_.push_back(newTimeLabel());
  }
  writeTimeLabels();
}

qreal QtChartWindow::timeLabelCentre(int index) const {
  const QRectF plot = chart_->plotArea();
  const qreal span = axisX_->max() - axisX_->min();
  const qreal row = labelRows_[size_t(index)];
  return plot.left() + (span > 0 ? (row - axisX_->min()) / span * plot.width() : 0.0);
}

void QtChartWindow::writeTimeLabels() {
  const auto& rows = model_.rows();
  const qreal top = chart_->plotArea().bottom() + LabelTop;
  for (size_t i = 0; i < timeLabels_.size() && i < labelRows_.size(); ++i) {
    QGraphicsSimpleTextItem* label = timeLabels_[i];
    const size_t row = size_t(labelRows_[i]);
    if (row < rows.size() && label->text() != rows[row].label) label->setText(rows[row].label);
    label->setPos(timeLabelCentre(int(i)) - label->boundingRect().width() / 2, top);
  }
}

void QtChartWindow::shiftTimeLabels() {
  // Each label moves left with its row and keeps its text; the oldest leaves
  // at the left edge and, once the newest row is a whole step from the last
  // label, comes back there with the new time.
  for (int& row : labelRows_) --row;
  QGraphicsSimpleTextItem* free = nullptr;
  if (!labelRows_.empty() && labelRows_.front() < 0) {
    labelRows_.erase(labelRows_.begin());
    free = timeLabels_.front();
    timeLabels_.erase(timeLabels_.begin());
  }
  const int newest = int(model_.rows().size()) - 1;
  if (labelRows_.empty() || newest - labelRows_.back() >= labelStep_) {
    labelRows_.push_back(newest);
    timeLabels_.push_back(free ? free : newTimeLabel());
  } else {
    delete free;
  }
  writeTimeLabels();
}

QStringList QtChartWindow::timeLabelTexts() const {
  QStringList texts;
  for (const QGraphicsSimpleTextItem* label : timeLabels_) texts.append(label->text());
  return texts;
}

void QtChartWindow::ChkActivate_Click() {
  if (ChkActivate->isChecked()) {
    model_.activate(OpShort->isChecked(), host_.mainFahrenheitInput());
    axisY_->setTitleText(model_.valueAxisTitle());
  } else {
    model_.deactivate();
  }
  // The period cannot change while plotting.
  OpShort->setEnabled(!ChkActivate->isChecked());
  OpLong->setEnabled(!ChkActivate->isChecked());
}

void QtChartWindow::Check1_Click() { applyScheme(Check1->isChecked()); }

void QtChartWindow::setChartTitle(const QString& title) {
  // The chart reads its title as rich text; the label is the user's plain text.
  chartTitle_ = title;
  chart_->setTitle(title.toHtmlEscaped());
}

void QtChartWindow::showChart() {
  show();
  raise();
  activateWindow();
  ChkActivate->setFocus();
}

void QtChartWindow::CmdGraph_Click() {
  const QImage picture = MSChart1->grab().toImage();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    auto* data = new QMimeData;
    data->setImageData(picture);
    clipboard->setMimeData(data);
    clipboardPicture_ = data;
  }
  const QString name = chart::chartFileName(host_.thermometerTitle(), clock_.now());
  const QString failure = chart::saveChartPicture(picture, chartsDir_, name);
  if (!failure.isEmpty())
    messages_.show(
        QStringLiteral("Save Chart"),
        QStringLiteral("The chart could not be saved as %1.").arg(name) + QStringLiteral("\r\n") + failure,
        UserMessages::Icon::Information);
}

void QtChartWindow::unload() {
  unloading_ = true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Something copied since the last save is the user's; it stays.
  if (clipboard && clipboardPicture_ && clipboard->mimeData() == clipboardPicture_.data()) clipboard->clear();
  close();
}

void QtChartWindow::closeEvent(QCloseEvent* event) {
  // The close box only hides the window; plotting goes on.
  if (!unloading_) {
    event->ignore();
    hide();
    return;
  }
  event->accept();
}
