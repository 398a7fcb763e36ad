#include "app/MainPanel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QWindowStateChangeEvent>
#include <cmath>
#include <limits>

#include "app/MainPanelHost.h"
#include "app/ResourceFiles.h"
#include "app/WindowChrome.h"
#include "app/WindowRegion.h"
#include "converter/EntryValidation.h"
#include "converter/MercuryDrag.h"
#include "converter/ThermometerPainter.h"
#include "shared/FilteredLineEdit.h"
#include "shared/FixedLayout.h"
#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"
#include "shared/PlainText.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"
#include "shared/UserMessages.h"

using converter::Direction;
using converter::ScaleRange;

namespace {

// The panel's background and the thermometer, as picture resources.
constexpr int16_t BackgroundResource = 102;
constexpr int16_t ThermometerResource = 101;

// Design positions are in twips, 15 to a pixel.
int px(int twips) { return qRound(twips / 15.0); }

void place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(px(left), px(top), px(width), px(height));
}

void setBackColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Button, colour);
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

// The resources hold each picture at 1x; on a screen of a higher device
// pixel ratio the sharper drawing for it replaces the plain one.
QPixmap forScreen(const QPixmap& plain, int16_t number) {
  const qreal ratio = screenPixelRatio();
  if (ratio <= 1.0 || plain.isNull()) return plain;
  const QPixmap sharp = resourcePixmap(customResourcePath(QString::number(number)), ratio);
  return sharp.isNull() ? plain : sharp;
}

// The entry box: every character goes through the panel's key filter and
// its length limit, which binds typing and pasting only, never text written by
// the program (values from the monitor or the drag may be longer than a typed
// entry), so QLineEdit's own maximum length, which cuts such text, stays off.
class EntryBox final : public FilteredLineEdit {
 public:
  using FilteredLineEdit::FilteredLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    FilteredLineEdit::focusInEvent(event);
    selectAll();
  }
};

}  // namespace

// ---------------------------------------------------------------------------

ThermometerPicture::ThermometerPicture(QWidget* parent) : QWidget(parent) {
  setFont(converter::thermometerLabelFont());
}

void ThermometerPicture::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void ThermometerPicture::clear() {
  scale_.reset();
  update();
}

void ThermometerPicture::setScale(const converter::ThermometerScale& scale) {
  scale_ = scale;
  update();
}

QPointF ThermometerPicture::toUserUnits(const QPointF& pixel) const {
  return converter::toUserUnits(QSizeF(size()), pixel);
}

void ThermometerPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  converter::paintThermometer(painter, QSizeF(size()), picture_, scale_);
}

// The press grabs the mouse, so moves and the release arrive here wherever
// the pointer goes until the last button is up.
void ThermometerPicture::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit mouseDown(event->button(), toUserUnits(event->position()));
}

void ThermometerPicture::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  emit mouseMoved(event->buttons(), toUserUnits(event->position()));
}

void ThermometerPicture::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit mouseUp(event->button(), toUserUnits(event->position()));
}

// ---------------------------------------------------------------------------

MainPanel::MainPanel(ProgramState& state, UserMessages& messages, MainPanelHost& host, QWidget* parent)
    : QWidget(parent), state_(state), messages_(messages), host_(host), chrome_(new WindowChrome(*this)) {
  setObjectName(QStringLiteral("frmtemperature"));
  setWindowTitle(QStringLiteral("Ostrela"));
  // The panel draws its own title bar and outline.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(210, 330);
  // The controls were laid out for a narrow 8-point face.
  setFont(fixedLayoutFont());
  buildControls();
  showLabelsAsPlainText(this);
}

void MainPanel::buildControls() {
  auto named = [](QWidget* widget, const char* name, const QString& toolTip = QString()) {
    widget->setObjectName(QString::fromLatin1(name));
    if (!toolTip.isEmpty()) {
      widget->setToolTip(toolTip);
      widget->setAccessibleDescription(toolTip);
    }
  };

  Frame1 = new QGroupBox(this);
  named(Frame1, "Frame1");
  Frame1->setAccessibleName(QStringLiteral("Conversion direction"));
  place(Frame1, 240, 720, 1215, 735);

  Option1 = new QRadioButton(QStringLiteral("F to C"), Frame1);
  named(Option1, "Option1", QStringLiteral("Fahrenheit to Celcius"));
  place(Option1, 120, 130, 855, 255);

  Option2 = new QRadioButton(QStringLiteral("C to F"), Frame1);
  named(Option2, "Option2", QStringLiteral("Celcius to Fahrenheit"));
  place(Option2, 120, 450, 855, 210);

  Frame2 = new QGroupBox(this);
  named(Frame2, "Frame2");
  Frame2->setAccessibleName(QStringLiteral("Conversion"));
  place(Frame2, 240, 1920, 1215, 1680);

  auto* entry = new EntryBox(QStringLiteral("Text1"), Frame2);
  entry->setKeyFilter([this](const QString&, QChar key) { return Text1_KeyPress(key); });
  entry->setLengthLimit([this] { return text1MaxLength_; });
  Text1 = entry;
  named(Text1, "Text1", QStringLiteral("'From' temperature value"));
  Text1->setAccessibleName(QStringLiteral("From temperature"));
  place(Text1, 120, 180, 975, 285);

  Command1 = new QPushButton(QStringLiteral("Command1"), Frame2);
  named(Command1, "Command1", QStringLiteral("Convert value"));
  QFont bold = Command1->font();
  bold.setBold(true);
  Command1->setFont(bold);
  place(Command1, 120, 540, 975, 375);

  Text2 = new QLineEdit(QStringLiteral("Text2"), Frame2);
  named(Text2, "Text2", QStringLiteral("'To' temperature value"));
  Text2->setAccessibleName(QStringLiteral("To temperature"));
  Text2->setReadOnly(true);
  place(Text2, 120, 1020, 975, 285);

  ProgressLbl = new QLabel(QStringLiteral("E:noinitialize"), Frame2);
  // A label's caption is what assistive technology reads as its name, so the
  // labels written at run time keep their role in the description instead
  // of a fixed name that would hide the caption.
  named(ProgressLbl, "ProgressLbl", QStringLiteral("Connection Status Indicator"));
  ProgressLbl->setAutoFillBackground(true);
  setBackColour(ProgressLbl, QColor(255, 224, 192));
  place(ProgressLbl, 110, 1370, 1000, 220);

  Combo1 = new QComboBox(this);
  named(Combo1, "Combo1", QStringLiteral("Choose DP, then press 'Convert'"));
  Combo1->setAccessibleName(QStringLiteral("Decimal places"));
  Combo1->setEditable(true);
  // A typed number of places is read as it stands; the list stays "1" to "4".
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Combo1->setEditText(QStringLiteral("Combo1"));
  place(Combo1, 360, 1580, 495, 315);

  Label1 = new QLabel(QStringLiteral("Decimal Places"), this);
  named(Label1, "Label1");
  Label1->setWordWrap(true);
  Label1->setBuddy(Combo1);
  place(Label1, 885, 1540, 615, 375);

  PicTherm = new ThermometerPicture(this);
  named(PicTherm, "PicTherm");
  PicTherm->setAccessibleName(QStringLiteral("Thermometer"));
  place(PicTherm, 1585, 620, 1455, 4095);

  QFont unitFont = font();
  unitFont.setFamilies(
      {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  unitFont.setBold(true);
  leftpicindicator = new QLabel(QStringLiteral("Label2"), this);
  named(leftpicindicator, "leftpicindicator");
  leftpicindicator->setAccessibleDescription(QStringLiteral("Left scale unit"));
  leftpicindicator->setFont(unitFont);
  place(leftpicindicator, 1965, 420, 495, 255);

  rightpicindicator = new QLabel(QStringLiteral("Label3"), this);
  named(rightpicindicator, "rightpicindicator");
  rightpicindicator->setAccessibleDescription(QStringLiteral("Right scale unit"));
  rightpicindicator->setFont(unitFont);
  place(rightpicindicator, 2485, 420, 495, 255);

  QFont smallBold = font();
  smallBold.setFamilies({QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans")});
  smallBold.setPointSizeF(6.75);
  smallBold.setBold(true);
  TitLbl = new QLabel(QStringLiteral("Client Tow"), this);
  named(TitLbl, "TitLbl");
  TitLbl->setAccessibleDescription(QStringLiteral("Monitoring title"));
  TitLbl->setFont(smallBold);
  place(TitLbl, 360, 430, 1455, 255);

  const QColor buttonColour(255, 192, 128);
  Command2 = new QPushButton(QStringLiteral("List"), this);
  named(Command2, "Command2", QStringLiteral("Preset temperatures"));
  setBackColour(Command2, buttonColour);
  place(Command2, 240, 3680, 615, 300);

  Command3 = new QPushButton(QStringLiteral("Mode"), this);
  named(Command3, "Command3", QStringLiteral("Vovovizing Settings"));
  setBackColour(Command3, buttonColour);
  place(Command3, 240, 4040, 615, 300);

  Command4 = new QPushButton(this);
  named(Command4, "Command4", QStringLiteral("Temperature Plot"));
  Command4->setAccessibleName(QStringLiteral("Temperature plot"));
  Command4->setIconSize(QSize(32, 32));
  setBackColour(Command4, buttonColour);
  place(Command4, 900, 3680, 540, 660);

  auto holder = [&](QLabel*& label, const char* name) {
    label = new QLabel(this);
    named(label, name);
    label->hide();
  };
  holder(QuesHolder, "QuesHolder");
  holder(MinHolder, "MinHolder");
  holder(CloseHolder, "CloseHolder");
  holder(TempHolder, "TempHolder");

  auto titleButton = [&](ImageButton*& button, const char* name, const QString& toolTip, int left,
                         QLabel* downFace, std::function<void()> action) {
    button = new ImageButton(this);
    named(button, name, toolTip);
    button->setAccessibleName(toolTip);
    place(button, left, 105, 285, 255);
    chrome_->addImageButton(button, downFace, TempHolder, std::move(action));
  };
  titleButton(QuesB, "QuesB", QStringLiteral("About/Help"), 1110, QuesHolder, [this] { host_.showAbout(); });
  titleButton(Min, "Min", QStringLiteral("Minimize"), 1465, MinHolder, [this] { minimise(); });
  titleButton(CloseB, "CloseB", QStringLiteral("Close"), 1820, CloseHolder, [this] { requestClose(); });

  connect(PicTherm, &ThermometerPicture::mouseDown, this,
          [this](Qt::MouseButton button) { PicTherm_MouseDown(button); });
  connect(PicTherm, &ThermometerPicture::mouseMoved, this,
          [this](Qt::MouseButtons, QPointF at) { PicTherm_MouseMove(float(at.y())); });
  connect(PicTherm, &ThermometerPicture::mouseUp, this,
          [this](Qt::MouseButton button) { PicTherm_MouseUp(button); });

  connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Option1_Click();
  });
  connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Option2_Click();
  });
  // QComboBox reports a choice stepped with the arrow keys as activated too;
  // only a choice made from the list is the click that asks for Convert.
  Combo1->installEventFilter(this);
  connect(Combo1, &QComboBox::activated, this, [this] {
    if (!steppingCombo1_) Combo1_Click();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  // Enter in the entry box converts, as the button does.
  connect(Text1, &QLineEdit::returnPressed, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void MainPanel::prefetchPictures() {
  prefetchResourcePictures({BackgroundResource, ThermometerResource}, QStringLiteral("Custom"));
}

void MainPanel::load() {
  // The controls stand at 15 twips to the device-independent pixel whatever
  // the screen, so the outline is built for that too.
  chrome_->setRegion(BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f));

  Text1->setText(QStringLiteral("0"));
  Text2->setText(QStringLiteral(" "));
  Text1->setSelection(0, int(Text1->text().size()));

  leftpicindicator->setText(QString());
  rightpicindicator->setText(QString());

  Command1->setText(QStringLiteral("Convert"));

  Option1->setText(QStringLiteral("\u00B0F to \u00B0C"));
  Option2->setText(QStringLiteral("\u00B0C to \u00B0F"));

  if (Option1->isChecked())
    Option1_Click();
  else
    Option1->setChecked(true);  // runs Option1_Click
  Option2->setChecked(false);

  DecimalPlaces = 2;

  move(px(1000), px(2000));

  Combo1->clear();
  Combo1->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  Combo1->setCurrentIndex(1);
  Combo1->setEditText(QStringLiteral("2"));

  background_ =
      forScreen(loadResourcePicture(BackgroundResource, QStringLiteral("Custom")), BackgroundResource);
  // On a translucent window the corners are left unpainted.
  setAttribute(Qt::WA_OpaquePaintEvent, !background_.isNull() && !chrome_->compositing());
  update();

  PicTherm->setPicture(
      forScreen(loadResourcePicture(ThermometerResource, QStringLiteral("Custom")), ThermometerResource));
  PicTherm->setVisible(true);

  QuesB->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/QUESUP")));
  QuesHolder->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/QUESDOWN")));
  Min->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/MINUSUP")));
  MinHolder->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/MINUSDOWN")));
  CloseB->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/XUP")));
  CloseHolder->setPixmap(resourcePixmap(QStringLiteral(":/bitmaps/XDOWN")));
  Command4->setIcon(resourceIcon(QStringLiteral(":/icons/GRAPH")));

  TitLbl->setText(QString());
  growToCaptions(*this);
}

// ---------------------------------------------------------------------------
// Buttons

void MainPanel::Command1_Click() {
  Text1->setFocus();
  convertShown();
}

void MainPanel::convertReading() {
  // A reading arrives while the user may be anywhere on the panel: the
  // conversion leaves the focus and the entry box's selection alone.
  const QScopedValueRollback quiet(keepFocus_, true);
  convertShown();
}

void MainPanel::convertShown() {
  setBackColour(Combo1, Qt::white);

  const QString text = Text1->text();
  if (converter::isNumeric(text) || text.endsWith(u'-')) {
    // Read with the locale's decimal separator, so a value below 1 in size
    // keeps its sign and the drag follows the scale that was drawn.
    const double leading = leadingNumber(text, QLocale());
    if (std::isfinite(leading) && std::fabs(leading) <= double(std::numeric_limits<float>::max()))
      state_.CurrentTemp = float(leading);
  }

  if (const auto places = converter::decimalPlacesFromText(Combo1->currentText())) DecimalPlaces = *places;

  if (state_.ConvertDirection == 1)
    convertEntry(Direction::FahrenheitToCelsius);
  else if (state_.ConvertDirection == 2)
    convertEntry(Direction::CelsiusToFahrenheit);
}

void MainPanel::Command2_Click() { host_.showPresets(); }

void MainPanel::Command3_Click() { host_.showMonitoringSettings(); }

void MainPanel::Command4_Click() { host_.showChart(); }

void MainPanel::FarCmnd() { convertEntry(Direction::FahrenheitToCelsius); }

void MainPanel::CelCmnd() { convertEntry(Direction::CelsiusToFahrenheit); }

void MainPanel::closeProgram() {
  unloading_ = true;
  host_.unloadPanels();
}

void MainPanel::requestClose() {
  if (!host_.closeWaitsForAlert()) closeProgram();
}

void MainPanel::minimise() {
  setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
  if (state_.PresetsShown == 1) host_.hidePresets();
}

void MainPanel::freeWindowRegion() { chrome_->freeRegion(); }

bool MainPanel::platformReportsMinimise() {
  return QGuiApplication::platformName() != QLatin1String("wayland");
}

void MainPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimised, a window is named by its icon text.
  if (event->type() == QEvent::WindowTitleChange) setWindowIconText(windowTitle());
  if (minimiseReported_) {
    if (event->type() == QEvent::WindowStateChange) host_.mainPanelResized(isMinimized());
    return;
  }
  // A Wayland compositor never says a window is minimised: its next
  // configure reports the panel normal while it is still hidden. Only the
  // program's own minimise counts, and the panel is back when the user
  // activates it again (from the task bar) or the program restores it.
  if (event->type() == QEvent::WindowStateChange) {
    if (isMinimized() && !minimised_) {
      minimised_ = true;
      // Still active, it has yet to lose the focus to whatever comes next.
      awaitingDeactivation_ = isActiveWindow();
      host_.mainPanelResized(true);
    } else if (!isMinimized() && minimised_ && !event->spontaneous() &&
               !static_cast<QWindowStateChangeEvent*>(event)->isOverride()) {
      minimised_ = false;
      host_.mainPanelResized(false);
    }
  } else if (event->type() == QEvent::ActivationChange && minimised_) {
    if (!isActiveWindow()) {
      awaitingDeactivation_ = false;
      return;
    }
    if (awaitingDeactivation_) return;
    minimised_ = false;
    if (isMinimized()) overrideWindowState(windowState() & ~Qt::WindowMinimized);
    host_.mainPanelResized(false);
  }
}

void MainPanel::closeEvent(QCloseEvent* event) {
  // Once the program is being unloaded the host closes the panel for real.
  if (unloading_) {
    event->accept();
    return;
  }
  event->ignore();
  requestClose();
}

// ---------------------------------------------------------------------------
// Direction, decimal places and the entry box

void MainPanel::Option1_Click() {
  state_.ConvertDirection = 1;
  host_.deselectPreset();
}

void MainPanel::Option2_Click() {
  state_.ConvertDirection = 2;
  host_.deselectPreset();
}

void MainPanel::Combo1_Click() {
  setBackColour(Combo1, QColor(255, 0, 0));
  Command1->setFocus();
}

bool MainPanel::Text1_KeyPress(QChar key) {
  setText1MaxLength(9);
  if (!converter::isEntryKey(key)) return false;
  host_.deselectPreset();
  return true;
}

void MainPanel::setText1MaxLength(int length) { text1MaxLength_ = length; }

namespace {
bool stepsChoice(const QEvent* event) {
  if (event->type() == QEvent::Wheel) return true;
  if (event->type() != QEvent::KeyPress) return false;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool MainPanel::eventFilter(QObject* watched, QEvent* event) {
  // The box handles the event itself, marked as a step; the filter sees it
  // again on the way in and lets it pass.
  if (watched == Combo1 && !steppingCombo1_ && stepsChoice(event)) {
    const QScopedValueRollback stepping(steppingCombo1_, true);
    QCoreApplication::sendEvent(Combo1, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  chrome_->paintFace(painter, background_);
}

// ---------------------------------------------------------------------------
// Conversion and the thermometer

void MainPanel::convertEntry(Direction direction) {
  // Refused as well: numbers beyond a Single and conversions that overflow,
  // so no infinite value ever reaches the result box or the scales.
  const std::optional<float> value = converter::acceptedEntry(Text1->text(), direction);
  if (!value) {
    PicTherm->clear();
    EntryMessage = converter::invalidEntryMessage();
    messages_.show(converter::invalidEntryTitle(direction), EntryMessage, UserMessages::Icon::Information);
    if (!keepFocus_) Text1->setFocus();
    return;
  }

  leftpicindicator->setText(converter::fromUnit(direction));
  rightpicindicator->setText(converter::toUnit(direction));
  InputValue = *value;
  // The drawing is replaced, not erased first: a reading that draws the same
  // thermometer as the last one costs no repaint.
  if (!converter::convertChecked(direction, InputValue)) {
    PicTherm->clear();
    return;
  }
  drawConversion(direction, converter::scaleRangeFor(InputValue));
}

void MainPanel::drawConversion(Direction direction, ScaleRange range) {
  const std::optional<float> converted = converter::convertChecked(direction, InputValue);
  if (!converted) return;
  // An unchanged text is not written again: each write is announced to
  // screen readers and repainted.
  const QString output = fmt::grouped(*converted, DecimalPlaces);
  if (Text2->text() != output) Text2->setText(output);

  if (converter::isIntegerRange(range))
    ScaleDigits = converter::scaleDigitsFor(InputValue);
  else
    DecimalZeros = converter::decimalZerosFor(InputValue);
  const converter::ScaleParameters scale{range, ScaleDigits, DecimalZeros};
  MercuryTop = converter::mercuryTopFor(scale, InputValue);
  converter::ThermometerScale drawn = converter::thermometerScale(direction, scale, MercuryTop);
  const auto& shown = PicTherm->scale();
  if (!shown || shown->mercuryTop != drawn.mercuryTop || shown->left != drawn.left ||
      shown->right != drawn.right)
    PicTherm->setScale(drawn);
}

void MainPanel::redrawAt(Direction direction, ScaleRange range, float Y) {
  const bool integer = converter::isIntegerRange(range);
  if (integer && ScaleDigits == 0) return;  // no integer scale drawn yet

  const converter::ScaleParameters scale{range, ScaleDigits, DecimalZeros};
  // On the widest scales a height near the top may lie beyond a Single, or
  // convert beyond one: such a position is not followed.
  const std::optional<float> value = converter::valueAtHeight(scale, Y);
  if (!value) return;
  const std::optional<float> converted = converter::convertChecked(direction, *value);
  if (!converted) return;

  InputValue = *value;
  PicTherm->clear();
  MercuryTop = Y;
  if (integer) setText1MaxLength(16);
  Text1->setText(fmt::grouped(InputValue, DecimalPlaces));
  Text2->setText(fmt::grouped(*converted, DecimalPlaces));
  PicTherm->setScale(converter::thermometerScale(direction, scale, MercuryTop));
}

// ---------------------------------------------------------------------------
// Mercury dragging

void MainPanel::PicTherm_MouseDown(Qt::MouseButton button) {
  if (button == Qt::LeftButton) Dragging = true;
}

void MainPanel::PicTherm_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) Dragging = false;
}

void MainPanel::PicTherm_MouseMove(float Y) {
  const converter::DragStep step =
      converter::dragStep(Dragging, state_.ConvertDirection, Y, state_.CurrentTemp, Text1->text());
  switch (step.kind) {
    case converter::DragStep::Kind::Ignore:
      return;
    case converter::DragStep::Kind::RefuseEntry:
      EntryMessage = converter::dragEntryMessage();
      // Ended before the box appears, so no move can bring a second one.
      Dragging = false;
      messages_.show(converter::dragEntryTitle(), EntryMessage, UserMessages::Icon::Information);
      Text1->setFocus();
      return;
    case converter::DragStep::Kind::Redraw:
      break;
  }
  leftpicindicator->setText(converter::fromUnit(step.direction));
  rightpicindicator->setText(converter::toUnit(step.direction));
  host_.deselectPreset();

  redrawAt(step.direction, step.range, Y);
}
