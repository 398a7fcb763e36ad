/*
 * Runs the Useful Temperatures window: a category list on the left, and on the right an item list
 * with a read-only text box of the same size and place laid over it. The constructor builds the
 * widgets and wires both lists' picked signals, and load() then fills the categories and the
 * description and places the window. Choosing a category either fills List2 or raises the
 * description box. Choosing an item either opens a food sub-list, recording its kind in the shared
 * ProgramState, or turns the line into a preset for the host's entry box and conversion command.
 * unload() resets PresetsShown and signals once that the window may be released.
 */
#include "reference/UsefulTemperaturesWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "reference/PickList.h"
#include "reference/Placement.h"
#include "reference/PresetHost.h"
#include "reference/UsefulTemperatures.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"
#include "shared/WindowKeys.h"

using namespace reference;

UsefulTemperaturesWindow::UsefulTemperaturesWindow(ProgramState& state, PresetHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), host_(host) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Ostrela - Useful Temperatures "));
  // It opens at its design size and grows with the user, or with a larger
  // desktop font that needs more room for the categories.
  resize(480, 260);
  closeOnEscape(*this);

  List1 = new PickList(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setAccessibleName(QStringLiteral("Categories"));

  List2 = new PickList(this);
  List2->setObjectName(QStringLiteral("List2"));
  List2->setAccessibleName(QStringLiteral("Temperatures"));

  // Same size and place as List2, over it while the description is chosen.
  RichTextBox1 = new QTextEdit(this);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  RichTextBox1->setAccessibleName(QStringLiteral("About the scales"));
  RichTextBox1->setReadOnly(true);
  RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichTextBox1->hide();
  // Gives the lists a geometry before the first show; load() places them again once the category
  // names are in.
  placeLists();

  connect(List1, &PickList::picked, this, [this] { List1_Click(); });
  connect(List2, &PickList::picked, this, [this] { List2_Click(); });
}

void UsefulTemperaturesWindow::load() {
  List1->clear();
  List1->addItems(categoryNames());
  // List1's width follows its longest entry, so the layout is redone after the names are added.
  placeLists();

  RichTextBox1->setPlainText(scalesDescription());
  // The colours must follow setPlainText, which would replace any formatting already applied.
  colourInventors();
  caretAfterFirstCharacter();

  setWindowIcon(resourceIcon(QStringLiteral(":/icons/THERMOMETERSMALL")));
  const QRect screen = openingScreen();
  const QSize frame = frameGeometry().size();
  // Centred across the screen, and set lower than the vertical centre by 250 twips converted to
  // pixels.
  move(centredHorizontally(screen, frame, (screen.height() - frame.height()) / 2 + twipsToPixels(250)));
}

namespace {
constexpr int gap = 8;
constexpr int designCategories = 170;
constexpr int designItems = 286;
}  // namespace

// For example, with a 150 px name hint, 1 px frames and a 16 px scroll bar, the column is
// 150+2+16+4 = 172, above the 170 floor. The minimum width is then 172+286+24 = 482, and List2
// takes whatever is left after 172 and the three gaps.
void UsefulTemperaturesWindow::placeLists() {
  // The categories' column is as wide as its longest name needs, at least
  // its design width; the items take the rest.
  const int categories = std::max(
      designCategories, List1->sizeHintForColumn(0) + 2 * List1->frameWidth() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List1) + gap / 2);
  setMinimumSize(categories + designItems + 3 * gap, 260);
  // The max(0, …) calls keep sizes from going negative when the window is smaller than the gaps.
  const int height = std::max(0, this->height() - 2 * gap);
  List1->setGeometry(gap, gap, categories, height);
  List2->setGeometry(2 * gap + categories, gap, std::max(0, width() - categories - 3 * gap), height);
  // The text box copies List2's geometry exactly, so when raised it hides List2 completely.
  RichTextBox1->setGeometry(List2->geometry());
}

void UsefulTemperaturesWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLists();
}

void UsefulTemperaturesWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font or style changes the name widths and the scroll bar extent that the column width is
  // built from.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) placeLists();
}

void UsefulTemperaturesWindow::colourInventors() {
  QTextCharFormat red;
  red.setForeground(QColor(255, 0, 0));
  for (const QString& name : scaleInventors()) {
    // find() returns only the first match, so only the first occurrence of each name turns red; a
    // name that is absent gives a null cursor and is skipped.
    QTextCursor found = RichTextBox1->document()->find(name);
    if (!found.isNull()) found.mergeCharFormat(red);
  }
}

void UsefulTemperaturesWindow::caretAfterFirstCharacter() {
  QTextCursor cursor = RichTextBox1->textCursor();
  cursor.setPosition(1);
  RichTextBox1->setTextCursor(cursor);
}

void UsefulTemperaturesWindow::unload() {
  // unloaded_ is never reset, so a second close or unload neither hides again nor emits unloaded a
  // second time.
  if (unloaded_) return;
  unloaded_ = true;
  state_.PresetsShown = 0;
  hide();
  emit unloaded();
}

void UsefulTemperaturesWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  unload();
}

void UsefulTemperaturesWindow::List1_Click() {
  // Cleared in both branches, so the description category leaves an empty List2 under the text
  // box.
  List2->clear();
  const QString category = List1->text();
  if (showsDescription(category)) {
    caretAfterFirstCharacter();
    RichTextBox1->show();
    // Both widgets share one rectangle, so raise() decides which one is seen.
    RichTextBox1->raise();
    return;
  }
  List2->addItems(itemsOf(category));
  RichTextBox1->hide();
}

void UsefulTemperaturesWindow::List2_Click() {
  const QString item = List2->text();
  if (const FoodList kind = foodListOpenedBy(item); kind != NoFoodList) {
    // Stored so that a later click on a food line in this sub-list is resolved against the list it
    // came from.
    state_.FoodListKind = kind;
    List2->clear();
    List2->addItems(foodListLines(item));
    return;
  }

  // Nothing comes back for a line without a figure or a direction other than 1 or 2, and then the
  // main panel is left unchanged.
  const std::optional<Preset> preset = presetFor(item, state_.FoodListKind, state_.ConvertDirection);
  if (!preset) return;
  host_.setMainFromText(preset->entryText);
  state_.CurrentTemp = preset->value;
  // The entry text and CurrentTemp are both set before either conversion command is pressed.
  if (preset->fahrenheit)
    host_.pressFarCmnd();
  else
    host_.pressCelCmnd();
}

void UsefulTemperaturesWindow::deselectPreset() {
  // Compared first, so a list that already shows " " is left as it is.
  if (List2->text() != QStringLiteral(" ")) List2->setText(QStringLiteral(" "));
}
