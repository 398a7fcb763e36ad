/*
 * Runs the Useful Temperatures window. List1 shows the categories. List2 shows the chosen
 * category's items, or a read-only text box laid over it shows the description of the two scales.
 * Picking an item that opens a food sub-list replaces List2's lines with the foods and records the
 * sub-list kind. Picking any other item looks up its figure for the current conversion direction,
 * writes it into the main panel through PresetHost and presses that panel's matching conversion.
 * The window shares ProgramState with the rest of the program, and load() must run after
 * construction to fill it.
 */
#include "reference/Form1.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTextCursor>
#include <QTextEdit>

#include "reference/PickList.h"
#include "reference/Placement.h"
#include "reference/PresetHost.h"
#include "reference/UsefulTemperatures.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"

using namespace reference;

Form1::Form1(ProgramState& state, PresetHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), host_(host) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Ostrela - Useful Temperatures "));
  setFixedSize(480, 260);

  List1 = new PickList(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setAccessibleName(QStringLiteral("Categories"));
  List1->setGeometry(8, 8, 170, 244);

  List2 = new PickList(this);
  List2->setObjectName(QStringLiteral("List2"));
  List2->setAccessibleName(QStringLiteral("Temperatures"));
  List2->setGeometry(186, 8, 286, 244);

  // Same size and place as List2, over it while the description is chosen.
  RichTextBox1 = new QTextEdit(this);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  RichTextBox1->setAccessibleName(QStringLiteral("About the scales"));
  RichTextBox1->setReadOnly(true);
  RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichTextBox1->setGeometry(List2->geometry());
  RichTextBox1->hide();

  connect(List1, &PickList::picked, this, [this] { List1_Click(); });
  connect(List2, &PickList::picked, this, [this] { List2_Click(); });
}

void Form1::load() {
  List1->clear();
  List1->addItems(categoryNames());

  RichTextBox1->setPlainText(scalesDescription());
  // Only the first occurrence of each name is coloured red, and a name not found in the text is
  // skipped.
  colourInventors();
  caretAfterFirstCharacter();

  setWindowIcon(resourceIcon(QStringLiteral(":/icons/THERMOMETERSMALL")));
  const QRect screen = openingScreen();
  const QSize frame = frameGeometry().size();
  // The top offset is half the free height plus (250 + 7) / 15 = 17 pixels. For example, on a
  // 1080-pixel screen with a 298-pixel frame it is 391 + 17 = 408.
  move(centredHorizontally(screen, frame, (screen.height() - frame.height()) / 2 + twipsToPixels(250)));
}

void Form1::colourInventors() {
  QTextCharFormat red;
  red.setForeground(QColor(255, 0, 0));
  for (const QString& name : scaleInventors()) {
    QTextCursor found = RichTextBox1->document()->find(name);
    if (!found.isNull()) found.mergeCharFormat(red);
  }
}

void Form1::caretAfterFirstCharacter() {
  QTextCursor cursor = RichTextBox1->textCursor();
  cursor.setPosition(1);
  RichTextBox1->setTextCursor(cursor);
}

// The flag makes the reset, hide and signal happen once however often unload or close is called.
// Setting PresetsShown to 0 tells the shared state that the window is gone.
void Form1::unload() {
  if (unloaded_) return;
  unloaded_ = true;
  state_.PresetsShown = 0;
  hide();
  emit unloaded();
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  unload();
}

void Form1::List1_Click() {
  // List2 is emptied on every category pick, including the description, so no stale items remain
  // under the text box or mixed with new ones.
  List2->clear();
  const QString category = List1->text();
  if (showsDescription(category)) {
    caretAfterFirstCharacter();
    RichTextBox1->show();
    RichTextBox1->raise();
    return;
  }
  List2->addItems(itemsOf(category));
  RichTextBox1->hide();
}

void Form1::List2_Click() {
  const QString item = List2->text();
  // An opener item stores its sub-list kind in FoodListKind. presetFor later reads that kind to
  // choose the stove or microwave figures for a food.
  if (const FoodList kind = foodListOpenedBy(item); kind != NoFoodList) {
    state_.FoodListKind = kind;
    List2->clear();
    List2->addItems(foodListLines(item));
    return;
  }

  const std::optional<Preset> preset = presetFor(item, state_.FoodListKind, state_.ConvertDirection);
  // When there is no preset (an unknown direction, a line with no figure, or a food while no
  // sub-list kind is set), the main panel is left untouched.
  if (!preset) return;
  // The From text is set before the button press, since that press converts and draws the field's
  // current text as °F or °C.
  host_.setMainFromText(preset->entryText);
  state_.CurrentTemp = preset->value;
  if (preset->fahrenheit)
    host_.pressFarCmnd();
  else
    host_.pressCelCmnd();
}

// " " is what PickList::text returns with no selection. Passing it to setText matches no real
// line, so the selection is cleared; the check skips this when nothing is selected already.
void Form1::deselectPreset() {
  if (List2->text() != QStringLiteral(" ")) List2->setText(QStringLiteral(" "));
}
