/*
 * Drives MainPanel through Qt's test tools and checks what the user and the rest of the program
 * would see. A fixture builds the panel around a ProgramState, a RecordingMessages sink and a
 * FakeMainPanelHost, then loads it. Tests act on it by simulated typing and clicks or by calling
 * its slots directly. They then read back widget texts, palettes, focus, the thermometer scale
 * held by PicTherm, the shared state and the counters the fake host keeps. Parameterised tables
 * cover refused entries and scale ranges. MainPanelKeys first shows and activates the window,
 * because its focus and key checks need a live active window.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <ostream>

#include "FakeMainPanelHost.h"
#include "app/MainPanel.h"
#include "shared/FilteredLineEdit.h"
#include "shared/ProgramState.h"
#include "support/RecordingMessages.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so the resource bundle is registered from
// this file-level function, which the fixture calls.
static void registerPanelResources() { Q_INIT_RESOURCE(resources); }

namespace {

using FakeHost = FakeMainPanelHost;

// The one message expected for every refused entry, with its CR LF line breaks. Tests compare it
// both with the text that was shown and with panel.EntryMessage.
const QString invalidText = QStringLiteral(
    "Please enter a valid number for temperature. Place negative\r\n"
    "sign only at beginning of number. Use only one decimal point.\r\n"
    "No spaces between digits.");

// Each test gets a fresh panel. The members are declared so that state, messages and host are
// built before the panel that receives them and destroyed after it, because members are
// constructed in declaration order.
class MainPanelTest : public testing::Test {
 protected:
  // Runs once per suite, before any panel loads its pictures from the resources.
  static void SetUpTestSuite() { registerPanelResources(); }
  // load() performs the panel's startup: entry "0" selected, two decimal places and Fahrenheit to
  // Celsius, as LoadPreparesTheConverter checks.
  void SetUp() override { panel.load(); }

  // Replaces the entry by typing, as the user would.
  void type(const QString& text) {
    // Clearing by Select All and Backspace keeps everything on the key path, so the key filter and
    // the typing length limit judge each character, unlike setText.
    panel.Text1->selectAll();
    QTest::keyClick(panel.Text1, Qt::Key_Backspace);
    QTest::keyClicks(panel.Text1, text);
  }

  void chooseDecimalPlaces(int places) {
    // The index is places minus one, so chooseDecimalPlaces(1) selects index 0 and
    // chooseDecimalPlaces(4) selects index 3.
    panel.Combo1->setCurrentIndex(places - 1);
    // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice.
    // Emitting it here makes the panel react as it would to a click in the list, which marks the
    // box.
    emit panel.Combo1->activated(places - 1);
  }

  // A real click, so the panel's own handler sets ConvertDirection to 2 and counts one deselect on
  // the host.
  void chooseCelsius() { QTest::mouseClick(panel.Option2, Qt::LeftButton); }

  void convert(const QString& text) {
    type(text);
    QTest::mouseClick(panel.Command1, Qt::LeftButton);
  }

  // Returns an empty list when no scale is drawn. Callers that use front() or back() must first
  // have produced a scale.
  QStringList leftLabels() const {
    QStringList texts;
    if (panel.PicTherm->scale())
      for (const auto& label : panel.PicTherm->scale()->left) texts << label.text;
    return texts;
  }

  ProgramState state;
  RecordingMessages messages;
  FakeHost host;
  MainPanel panel{state, messages, host};
};

// One row of the design table. The geometry is relative to the widget's parent, for example Text1
// inside Frame2.
struct ControlCase {
  const char* name;
  const char* designText;  // nullptr: no caption to check
  const char* toolTip;
  QRect geometry;
};

// Builds its own panel without load(), so it sees design-time captions such as "Command1" before
// load replaces them with "Convert".
TEST(MainPanelDesign, ControlsHaveTheirNamesTextsTipsAndPlaces) {
  ProgramState state;
  RecordingMessages messages;
  FakeHost host;
  MainPanel panel(state, messages, host);
  EXPECT_EQ(panel.windowTitle(), QStringLiteral("Ostrela"));
  EXPECT_EQ(panel.size(), QSize(210, 330));

  const ControlCase cases[] = {
      {"Frame1", nullptr, "", QRect(16, 48, 81, 49)},
      {"Option1", "F to C", "Fahrenheit to Celcius", QRect(8, 9, 57, 17)},
      {"Option2", "C to F", "Celcius to Fahrenheit", QRect(8, 30, 57, 14)},
      {"Frame2", nullptr, "", QRect(16, 128, 81, 112)},
      {"Text1", "Text1", "'From' temperature value", QRect(8, 12, 65, 19)},
      {"Command1", "Command1", "Convert value", QRect(8, 36, 65, 25)},
      {"Text2", "Text2", "'To' temperature value", QRect(8, 68, 65, 19)},
      {"ProgressLbl", "E:noinitialize", "Connection Status Indicator", QRect(7, 91, 67, 15)},
      {"Combo1", "Combo1", "Choose DP, then press 'Convert'", QRect(24, 105, 33, 21)},
      {"Label1", "Decimal Places", "", QRect(59, 103, 41, 25)},
      {"PicTherm", nullptr, "", QRect(106, 41, 97, 273)},
      {"leftpicindicator", "Label2", "", QRect(131, 28, 33, 17)},
      {"rightpicindicator", "Label3", "", QRect(166, 28, 33, 17)},
      {"TitLbl", "Client Tow", "", QRect(24, 29, 97, 17)},
      {"Command2", "List", "Preset temperatures", QRect(16, 245, 41, 20)},
      {"Command3", "Mode", "Vovovizing Settings", QRect(16, 269, 41, 20)},
      {"Command4", "", "Temperature Plot", QRect(60, 245, 36, 44)},
      {"QuesB", nullptr, "About/Help", QRect(74, 7, 19, 17)},
      {"Min", nullptr, "Minimize", QRect(98, 7, 19, 17)},
      {"CloseB", nullptr, "Close", QRect(121, 7, 19, 17)},
  };
  // SCOPED_TRACE tags every failure with the control's name. The ASSERT ends the test at the first
  // control that does not exist.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* widget = panel.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), c.geometry);
    EXPECT_EQ(widget->toolTip(), QString::fromLatin1(c.toolTip));
    // The caption is read through whichever widget type matches. If none matches, it stays empty,
    // and an empty designText such as Command4's expects exactly that.
    if (c.designText) {
      QString text;
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
      if (auto* combo = qobject_cast<QComboBox*>(widget)) text = combo->currentText();
      EXPECT_EQ(text, QString::fromLatin1(c.designText));
    }
  }
  // The frames must contain these controls, because the table's geometries are relative to them.
  EXPECT_EQ(panel.Text1->parentWidget(), panel.Frame2);
  EXPECT_EQ(panel.Option1->parentWidget(), panel.Frame1);
  EXPECT_TRUE(panel.Text2->isReadOnly());
  EXPECT_TRUE(panel.Command1->font().bold());
  for (QPushButton* button : {panel.Command2, panel.Command3, panel.Command4})
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(255, 192, 128));
  EXPECT_EQ(panel.ProgressLbl->palette().color(QPalette::Window), QColor(255, 224, 192));
}

// What assistive technology reads for a control.
std::string accessibleText(QWidget* widget, QAccessible::Text kind) {
  // Gives an empty string when the widget has no accessible interface, so a widget that lacks one
  // fails the naming check instead of crashing.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(kind).toStdString() : std::string();
}

// The controls assistive technology names as labels of `widget`.
QList<QObject*> labelsOf(QWidget* widget) {
  QList<QObject*> labels;
  // Collects the objects that stand in a Label relation to the widget. The result is empty when
  // there is no interface.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  if (face)
    for (const auto& [other, relation] : face->relations(QAccessible::Label)) labels << other->object();
  return labels;
}

// The conversion and the setText calls first fill the labels that are only written at run time, so
// their names are not empty when the loop checks them.
TEST_F(MainPanelTest, EveryControlIsReachableByAssistiveTechnology) {
  panel.Text1->setText(QStringLiteral("50"));
  panel.Command1_Click();
  panel.ProgressLbl->setText(QStringLiteral("Listening"));
  panel.TitLbl->setText(QStringLiteral("Cellar"));

  // Every visible control with a name of ours must be named itself or labelled by another control,
  // and any tooltip must also be its accessible description.
  for (QWidget* widget : panel.findChildren<QWidget*>()) {
    // Inner parts of Qt's own controls have no name of ours.
    if (widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_") || widget->isHidden())
      continue;
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_FALSE(accessibleText(widget, QAccessible::Name).empty() && labelsOf(widget).isEmpty());
    if (!widget->toolTip().isEmpty()) {
      EXPECT_EQ(accessibleText(widget, QAccessible::Description), widget->toolTip().toStdString());
    }
  }

  // Buttons are known by their captions, text boxes by a short name.
  EXPECT_EQ(accessibleText(panel.Command1, QAccessible::Name), std::string("Convert"));
  EXPECT_EQ(accessibleText(panel.Command2, QAccessible::Name), std::string("List"));
  EXPECT_EQ(accessibleText(panel.Option1, QAccessible::Name), std::string("\u00B0F to \u00B0C"));
  EXPECT_EQ(accessibleText(panel.Command4, QAccessible::Name), std::string("Temperature plot"));
  EXPECT_EQ(accessibleText(panel.Text1, QAccessible::Name), std::string("From temperature"));
  EXPECT_EQ(accessibleText(panel.Text2, QAccessible::Name), std::string("To temperature"));
  // The box of decimal places is labelled by its caption.
  EXPECT_TRUE(labelsOf(panel.Combo1).contains(panel.Label1));
  // Combo1's name is read from the widget itself, while its caption is reached through the Label
  // relation checked above.
  EXPECT_EQ(panel.Combo1->accessibleName(), QStringLiteral("Decimal places"));
  EXPECT_EQ(accessibleText(panel.PicTherm, QAccessible::Name), std::string("Thermometer"));
  EXPECT_EQ(accessibleText(panel.CloseB, QAccessible::Name), std::string("Close"));

  // Labels written at run time are read with what they show, their role as the description.
  EXPECT_EQ(accessibleText(panel.ProgressLbl, QAccessible::Name), std::string("Listening"));
  EXPECT_EQ(accessibleText(panel.leftpicindicator, QAccessible::Name), std::string("\u00B0F"));
  EXPECT_EQ(accessibleText(panel.leftpicindicator, QAccessible::Description), std::string("Left scale unit"));
  EXPECT_EQ(accessibleText(panel.TitLbl, QAccessible::Name), std::string("Cellar"));
}

// After load(), Text2 holds a single space rather than being empty. The picture sizes match the
// resources that Module1Test reads.
TEST_F(MainPanelTest, LoadPreparesTheConverter) {
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("0"));
  EXPECT_EQ(panel.Text1->selectedText(), QStringLiteral("0"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral(" "));
  EXPECT_EQ(panel.Combo1->currentText(), QStringLiteral("2"));
  EXPECT_EQ(panel.Combo1->count(), 4);
  EXPECT_TRUE(panel.Option1->isChecked());
  EXPECT_FALSE(panel.Option2->isChecked());
  EXPECT_EQ(state.ConvertDirection, 1);
  EXPECT_EQ(panel.DecimalPlaces, 2);
  EXPECT_EQ(panel.Option1->text(), QStringLiteral("\u00B0F to \u00B0C"));
  EXPECT_EQ(panel.Option2->text(), QStringLiteral("\u00B0C to \u00B0F"));
  EXPECT_EQ(panel.Command1->text(), QStringLiteral("Convert"));
  EXPECT_TRUE(panel.leftpicindicator->text().isEmpty());
  EXPECT_TRUE(panel.TitLbl->text().isEmpty());
  EXPECT_EQ(panel.pos(), QPoint(67, 133));
  EXPECT_EQ(panel.PicTherm->picture().size(), QSize(96, 273));
  EXPECT_EQ(panel.QuesB->pixmap().size(), QSize(19, 17));
  EXPECT_FALSE(panel.Command4->icon().isNull());
}

// 212 °F at one place gives 100.0 °C. CurrentTemp keeps the entry, not the result. The numbers fit
// value = -MercuryTop × top label: a three-digit value gets labels from 100 to 1,000, and 212
// against 1,000 gives -0.212.
TEST_F(MainPanelTest, ConvertsFahrenheitAndDrawsItsScale) {
  chooseDecimalPlaces(1);
  convert(QStringLiteral("212"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.0"));
  EXPECT_EQ(state.CurrentTemp, 212.0f);
  EXPECT_EQ(panel.leftpicindicator->text(), QStringLiteral("\u00B0F"));
  EXPECT_EQ(panel.rightpicindicator->text(), QStringLiteral("\u00B0C"));
  EXPECT_EQ(panel.ScaleDigits, 3);
  EXPECT_FLOAT_EQ(panel.MercuryTop, -0.212f);
  ASSERT_TRUE(panel.PicTherm->scale().has_value());
  EXPECT_FLOAT_EQ(panel.PicTherm->scale()->mercuryTop, -0.212f);
  EXPECT_EQ(leftLabels().front(), QStringLiteral("100"));
  EXPECT_EQ(leftLabels().back(), QStringLiteral("1,000"));
  EXPECT_TRUE(messages.shown.isEmpty());

  // The column is really painted in the picture.
  const QImage image = panel.PicTherm->grab().toImage();
  // The picture spans logical x from -1 to 1 and logical y from -1.15 at the top edge to 0.33 at
  // the bottom. So y = -0.1 lies below the mercury top of -0.212, inside the painted column, and x
  // = -0.035 falls on the column.
  const int x = qRound((-0.035 + 1.0) / 2.0 * image.width());
  const int y = qRound((-0.1 + 1.15) / 1.48 * image.height());
  EXPECT_EQ(image.pixelColor(x, y), QColor(178, 24, 0));
}

// -40 is the one value equal on both scales. The default of two places gives "-40.00".
TEST_F(MainPanelTest, MinusFortyIsTheSameInBothDirections) {
  convert(QStringLiteral("-40"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("-40.00"));
  chooseCelsius();
  EXPECT_EQ(state.ConvertDirection, 2);
  convert(QStringLiteral("-40"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("-40.00"));
  EXPECT_EQ(panel.leftpicindicator->text(), QStringLiteral("\u00B0C"));
  EXPECT_EQ(panel.rightpicindicator->text(), QStringLiteral("\u00B0F"));

  // Three places: 100 °C becomes 212.000 °F.
  chooseDecimalPlaces(3);
  convert(QStringLiteral("100"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("212.000"));
}

// A minus sign after the digits is refused, yet the digits before it still reach CurrentTemp as
// 12. The last result stays in Text2 while the thermometer scale is removed.
TEST_F(MainPanelTest, TrailingMinusIsRefusedButSetsTheCurrentTemperature) {
  convert(QStringLiteral("50"));
  const QString shown = panel.Text2->text();
  convert(QStringLiteral("12-"));
  EXPECT_EQ(state.CurrentTemp, 12.0f);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Data Entry"));
  EXPECT_EQ(messages.shown[0].text, invalidText);
  EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Information);
  EXPECT_EQ(panel.EntryMessage, invalidText);
  EXPECT_EQ(panel.Text2->text(), shown);              // keeps the last result
  EXPECT_FALSE(panel.PicTherm->scale().has_value());  // the picture is cleared
}

struct RefusalCase {
  const char* text;
  bool celsius;
};

// Readable case names in test listings and failure reports.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << '"' << c.text << '"' << (c.celsius ? " C to F" : " F to C");
}

// Combines the fixture with one RefusalCase parameter per instantiated test.
class Refusals : public MainPanelTest, public testing::WithParamInterface<RefusalCase> {};

// setText bypasses the key filter, so spaces and letters reach the converter. The message title
// depends on the direction: "Data" for C to F and "Data Entry" for F to C. Text2 keeps its
// load-time single space, since no conversion has succeeded.
TEST_P(Refusals, ShowTheMessageTitledByDirection) {
  const RefusalCase c = GetParam();
  if (c.celsius) chooseCelsius();
  panel.Text1->setText(QString::fromUtf8(c.text));
  panel.Command1_Click();
  ASSERT_EQ(messages.shown.size(), 1) << c.text;
  EXPECT_EQ(messages.shown[0].title, c.celsius ? QStringLiteral("Data") : QStringLiteral("Data Entry"));
  EXPECT_EQ(messages.shown[0].text, invalidText);
  EXPECT_EQ(panel.Text2->text(), QStringLiteral(" "));
}

// Each malformed text runs in both directions, together with range limits. The largest float is
// about 3.4e38, so ±9e38 cannot be read. In C to F, 3e38 × 9/5 + 32 is about 5.4e38, which
// overflows, while in F to C the same 3e38 fits.
INSTANTIATE_TEST_SUITE_P(Table, Refusals,
                         testing::Values(RefusalCase{"1 2", false}, RefusalCase{"1..2", false},
                                         RefusalCase{"abc", false}, RefusalCase{"", false},
                                         RefusalCase{"1 2", true}, RefusalCase{"1..2", true},
                                         RefusalCase{"abc", true}, RefusalCase{"", true},
                                         RefusalCase{"9e38", false},   // beyond a Single
                                         RefusalCase{"-9e38", true},   // beyond a Single
                                         RefusalCase{"3e38", true}));  // the result would overflow

TEST_F(MainPanelTest, TheCurrentTemperatureIsReadWithTheLocalesDecimalSeparator) {
  // A copy of the default locale is kept and restored right after the click, so the checks and
  // later tests run under the original default.
  const QLocale pinned;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // In the German locale the comma is the decimal separator, so "-0,25" reads as -0.25.
  panel.Text1->setText(QStringLiteral("-0,25"));
  panel.Command1_Click();
  QLocale::setDefault(pinned);
  EXPECT_TRUE(messages.shown.isEmpty());
  // -0.25 is negative and below one in size, so it gets the negative decimal scale.
  EXPECT_EQ(converter::scaleRangeFor(panel.InputValue), converter::ScaleRange::NegativeDecimal);
  // The drag chooses its scale by the current temperature: the same one.
  EXPECT_EQ(state.CurrentTemp, -0.25f);
}

// In F to C, (3e38 - 32) × 5/9 is about 1.67e38, which fits a float. The result is shown with
// group separators as "166,666,…", never as infinity, and the same holds for the right scale's
// labels.
TEST_F(MainPanelTest, AHugeValueThatFitsIsShownWithoutInfinity) {
  panel.Text1->setText(QStringLiteral("3e38"));
  panel.Command1_Click();
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_FALSE(panel.Text2->text().contains(QStringLiteral("inf"), Qt::CaseInsensitive));
  EXPECT_TRUE(panel.Text2->text().startsWith(QStringLiteral("166,666,")));
  for (const auto& label : panel.PicTherm->scale()->right)
    EXPECT_FALSE(label.text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
}

// Letters, the comma and the plus sign are dropped without reaching the host, while the point and
// digits are accepted. Each accepted key adds one deselect on the host, so ".5" adds two.
TEST_F(MainPanelTest, TheKeyFilterLetsOnlyNumberCharactersIn) {
  type(QStringLiteral("12"));
  const int deselectedBefore = host.deselected;
  QTest::keyClick(panel.Text1, Qt::Key_A);
  QTest::keyClicks(panel.Text1, QStringLiteral("x,+"));
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("12"));
  EXPECT_EQ(host.deselected, deselectedBefore);
  QTest::keyClicks(panel.Text1, QStringLiteral(".5"));
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("12.5"));
  EXPECT_EQ(host.deselected, deselectedBefore + 2);
}

// Typing stops at nine characters, so the tenth, "0", is refused.
TEST_F(MainPanelTest, TheTenthTypedCharacterIsRefused) {
  type(QStringLiteral("1234567890"));
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("123456789"));
  EXPECT_EQ(panel.text1MaxLength(), 9);
}

// setText writes past the typing limit. With the cursor at the end, a typed 9 is refused, while
// Backspace still removes a character.
TEST_F(MainPanelTest, ALongerTextWrittenByTheProgramIsNeverCut) {
  type(QStringLiteral("1"));
  panel.Text1->setText(QStringLiteral("-1,234.5678"));
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("-1,234.5678"));
  // Moves the cursor to the end without selecting, so the next key appends instead of replacing.
  panel.Text1->end(false);
  QTest::keyClick(panel.Text1, Qt::Key_9);  // may not grow
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("-1,234.5678"));
  QTest::keyClick(panel.Text1, Qt::Key_Backspace);  // may shrink
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("-1,234.567"));
}

// A choice from the list turns the box's base red, but DecimalPlaces changes only when Convert
// runs, which also turns the box white again.
TEST_F(MainPanelTest, ChoosingDecimalPlacesMarksTheBoxUntilConvert) {
  chooseDecimalPlaces(4);
  EXPECT_EQ(panel.Combo1->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(panel.DecimalPlaces, 2);  // reaches the display with the next Convert
  convert(QStringLiteral("212"));
  EXPECT_EQ(panel.Combo1->palette().color(QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(panel.DecimalPlaces, 4);
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.0000"));

  // Text set into the edit part does not change the places. The next result keeps the four places
  // taken from the list.
  panel.Combo1->setEditText(QStringLiteral("7"));
  convert(QStringLiteral("32"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("0.0000"));
}

// A typed number is neither inserted into the list nor used: the count stays 4, the box is not
// marked and Convert keeps two places.
TEST_F(MainPanelTest, ATypedNumberOfPlacesStaysOutOfTheList) {
  QLineEdit* edit = panel.Combo1->lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("7"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(panel.Combo1->count(), 4);
  EXPECT_EQ(panel.Combo1->currentText(), QStringLiteral("7"));
  EXPECT_NE(panel.Combo1->palette().color(QPalette::Base), QColor(255, 0, 0));  // not a choice from the list
  convert(QStringLiteral("212"));
  EXPECT_EQ(panel.DecimalPlaces, 2);
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.00"));
}

// Key events and input-method commits that carry several characters are filtered one character at
// a time. "2a.x5" keeps "2.5", and "é6b7" keeps "67".
TEST_F(MainPanelTest, CharactersArrivingTogetherAreFilteredOneByOne) {
  type(QStringLiteral("1"));
  QKeyEvent several(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("2a.x5"));
  QCoreApplication::sendEvent(panel.Text1, &several);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("12.5"));

  QInputMethodEvent composed;
  composed.setCommitString(QStringLiteral("\u00E96b7"));
  QCoreApplication::sendEvent(panel.Text1, &composed);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("12.567"));

  // The length limit binds them too.
  QKeyEvent tooMany(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("89012"));
  QCoreApplication::sendEvent(panel.Text1, &tooMany);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("12.567890"));
  EXPECT_FALSE(panel.Text1->acceptDrops());
}

// Ctrl+V is a key the filter does not list, so it is swallowed; the context
// menu's Paste goes through the filter and the nine-character limit.
TEST_F(MainPanelTest, PastingIntoTheEntryBoxPassesTheKeyFilterAndTheLimit) {
  // The box must be a FilteredLineEdit to reach createContextMenu.
  auto* entry = qobject_cast<FilteredLineEdit*>(panel.Text1);
  ASSERT_NE(entry, nullptr);
  type(QStringLiteral("1"));
  QGuiApplication::clipboard()->setText(QStringLiteral("ab-c"));
  QTest::keyClick(panel.Text1, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("1"));

  // Through the filter and the limit, "2x34567890123" loses the x and is cut after "9", giving
  // "123456789" after the existing "1".
  QGuiApplication::clipboard()->setText(QStringLiteral("2x34567890123"));
  // The test owns the menu it was handed and deletes it at the end of scope.
  std::unique_ptr<QMenu> menu(entry->createContextMenu());
  QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("123456789"));
}

// One input, the scale range it must pick and the left scale's last label.
struct RangeCase {
  const char* text;
  converter::ScaleRange range;
  const char* lastLeftLabel;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Ranges : public MainPanelTest, public testing::WithParamInterface<RangeCase> {};

// Runs the same input in both directions, since the range is chosen by the input value, not by the
// direction.
TEST_P(Ranges, TheValueChoosesItsScale) {
  const RangeCase c = GetParam();
  for (bool celsius : {false, true}) {
    if (celsius) chooseCelsius();
    convert(QString::fromLatin1(c.text));
    ASSERT_TRUE(panel.PicTherm->scale().has_value()) << c.text;
    EXPECT_EQ(converter::scaleRangeFor(panel.InputValue), c.range) << c.text;
    // The last label of the list: the top one on a positive scale, the bottom one on a negative scale.
    EXPECT_EQ(leftLabels().back(), QString::fromLatin1(c.lastLeftLabel)) << c.text;
  }
}

// 1 gets a positive integer scale ending at 10, 0 a positive decimal one ending at 1, -1 a
// negative integer one ending at -9, and -.5 a negative decimal one ending at -.9.
INSTANTIATE_TEST_SUITE_P(Table, Ranges,
                         testing::Values(RangeCase{"1", converter::ScaleRange::PositiveInteger, "10"},
                                         RangeCase{"0", converter::ScaleRange::PositiveDecimal, "1"},
                                         RangeCase{"-1", converter::ScaleRange::NegativeInteger, "-9"},
                                         RangeCase{"-.5", converter::ScaleRange::NegativeDecimal, "-.9"}));

TEST_F(MainPanelTest, DragRedrawsFollowTheLastScale) {
  // Nothing drawn yet: no integer scale to follow, the unit decimal scale works.
  panel.redrawAt(converter::Direction::FahrenheitToCelsius, converter::ScaleRange::PositiveInteger, -0.5f);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("0"));
  panel.redrawAt(converter::Direction::FahrenheitToCelsius, converter::ScaleRange::PositiveDecimal, -0.25f);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("0.25"));

  // After 50 °F, the integer scale's top label is 100, so a mercury top of -0.731 reads as 73.10
  // °F, which is (73.1 - 32) × 5/9 ≈ 22.83 °C. Text written by a drag allows 16 characters.
  convert(QStringLiteral("50"));
  panel.redrawAt(converter::Direction::FahrenheitToCelsius, converter::ScaleRange::PositiveInteger, -0.731f);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("73.10"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("22.83"));
  EXPECT_FLOAT_EQ(panel.MercuryTop, -0.731f);
  EXPECT_FLOAT_EQ(panel.PicTherm->scale()->mercuryTop, -0.731f);
  EXPECT_EQ(leftLabels().back(), QStringLiteral("100"));
  EXPECT_EQ(panel.text1MaxLength(), 16);
  EXPECT_EQ(state.CurrentTemp, 50.0f);  // a drag never changes it

  convert(QStringLiteral("-5"));
  panel.redrawAt(converter::Direction::FahrenheitToCelsius, converter::ScaleRange::NegativeInteger, -0.5f);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("-5.00"));

  chooseCelsius();
  // -0.05 °C × 9/5 + 32 = 31.91 °F.
  convert(QStringLiteral("-0.05"));
  panel.redrawAt(converter::Direction::CelsiusToFahrenheit, converter::ScaleRange::NegativeDecimal, -0.5f);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("-0.05"));
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("31.91"));
}

// 1.5e38 °C fits a float, but the drag's value, 2.5e38 °C times 9/5, overflows. So the entry keeps
// its text and Text2 never shows infinity.
TEST_F(MainPanelTest, ADragBeyondTheSingleRangeIsNotFollowed) {
  chooseCelsius();
  panel.Text1->setText(QStringLiteral("1.5e38"));
  panel.Command1_Click();
  const QString entry = panel.Text1->text();
  panel.redrawAt(converter::Direction::CelsiusToFahrenheit, converter::ScaleRange::PositiveInteger,
                 -0.25f);  // 2.5e38 C has no Single in F
  EXPECT_EQ(panel.Text1->text(), entry);
  EXPECT_FALSE(panel.Text2->text().contains(QStringLiteral("inf"), Qt::CaseInsensitive));
}

// Each of the three buttons reaches its host counter once per click. Each click on a direction
// option adds one deselect, and Option1 sets the direction back to 1.
TEST_F(MainPanelTest, ButtonsReachTheHost) {
  QTest::mouseClick(panel.Command2, Qt::LeftButton);
  QTest::mouseClick(panel.Command3, Qt::LeftButton);
  QTest::mouseClick(panel.Command4, Qt::LeftButton);
  EXPECT_EQ(host.presets, 1);
  EXPECT_EQ(host.settings, 1);
  EXPECT_EQ(host.chart, 1);
  const int before = host.deselected;
  chooseCelsius();
  EXPECT_EQ(host.deselected, before + 1);
  QTest::mouseClick(panel.Option1, Qt::LeftButton);
  EXPECT_EQ(state.ConvertDirection, 1);
  EXPECT_EQ(host.deselected, before + 2);
}

// CelCmnd converts C to F and FarCmnd converts F to C, whatever ConvertDirection holds.
TEST_F(MainPanelTest, HiddenButtonsConvertInTheirOwnDirection) {
  state.ConvertDirection = 1;
  panel.Text1->setText(QStringLiteral("100"));
  panel.CelCmnd();
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("212.00"));
  panel.Text1->setText(QStringLiteral("212"));
  panel.FarCmnd();
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.00"));
}

// While the host reports an alert in force, close() is refused and counted as waiting, with
// nothing unloaded. Without an alert, requestClose and closeProgram each unload once.
TEST_F(MainPanelTest, CloseWaitsWhileAnAlertIsInForce) {
  host.alertInForce = true;
  EXPECT_FALSE(panel.close());
  EXPECT_EQ(host.closesWaiting, 1);
  EXPECT_EQ(host.unloaded, 0);

  host.alertInForce = false;
  panel.requestClose();
  EXPECT_EQ(host.unloaded, 1);
  panel.closeProgram();
  EXPECT_EQ(host.unloaded, 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// The keyboard

class MainPanelKeys : public MainPanelTest {
 protected:
  // Focus checks need a shown, active window. The ASSERT ends the test if the window never becomes
  // active.
  void SetUp() override {
    MainPanelTest::SetUp();
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  }
};

// Both Return and keypad Enter convert with the freshly chosen three places, clear the red mark
// and leave the focus in the entry box.
TEST_F(MainPanelKeys, EnterInTheEntryBoxConvertsAsTheButtonDoes) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
    panel.Text2->clear();
    panel.Text1->setFocus();
    type(QStringLiteral("212"));
    chooseDecimalPlaces(3);
    QTest::keyClick(panel.Text1, key);
    EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.000"));
    EXPECT_EQ(panel.Combo1->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_TRUE(panel.Text1->hasFocus());
  }
}

// A conversion started by the program, refused or not, leaves the focus on Command2 and selects
// nothing. Pressing Space on Command1 moves the focus to Text1 and selects its text.
TEST_F(MainPanelKeys, OnlyTheUsersConvertMovesTheFocusToTheEntryBox) {
  panel.Text1->setText(QStringLiteral("50"));
  panel.Command2->setFocus();
  panel.convertReading();
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("10.00"));
  EXPECT_TRUE(panel.Command2->hasFocus());
  EXPECT_FALSE(panel.Text1->hasSelectedText());
  // Even a text the converter refuses leaves the focus alone.
  panel.Text1->setText(QStringLiteral("1-2"));
  panel.convertReading();
  EXPECT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(panel.Command2->hasFocus());

  panel.Text1->setText(QStringLiteral("32"));
  panel.Command1->setFocus();
  QTest::keyClick(panel.Command1, Qt::Key_Space);
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("0.00"));
  EXPECT_TRUE(panel.Text1->hasFocus());
  EXPECT_EQ(panel.Text1->selectedText(), QStringLiteral("32"));
}

// Stepping stops at the list's ends: a second Down at 4 stays at 4. PageUp and PageDown move by
// one here. No step marks the box, yet the stepped value is used by the next Convert.
TEST_F(MainPanelKeys, ArrowKeysStepTheDecimalPlacesWithoutMarkingTheBox) {
  const struct {
    Qt::Key key;
    const char* places;
  } steps[] = {{Qt::Key_Down, "3"}, {Qt::Key_Down, "4"},   {Qt::Key_Down, "4"},
               {Qt::Key_Up, "3"},   {Qt::Key_PageUp, "2"}, {Qt::Key_PageDown, "3"}};
  panel.Combo1->setFocus();
  for (const auto& step : steps) {
    QTest::keyClick(panel.Combo1, step.key);
    EXPECT_EQ(panel.Combo1->currentText(), QString::fromLatin1(step.places));
    EXPECT_TRUE(panel.Combo1->hasFocus());
    EXPECT_NE(panel.Combo1->palette().color(QPalette::Base), QColor(255, 0, 0));
  }
  // The stepped choice is what the next Convert uses.
  panel.Text1->setText(QStringLiteral("212"));
  QTest::keyClick(panel.Text1, Qt::Key_Return);
  EXPECT_EQ(panel.Text2->text(), QStringLiteral("100.000"));
  // A choice from the list is still the click that marks the box.
  chooseDecimalPlaces(2);
  EXPECT_EQ(panel.Combo1->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_TRUE(panel.Command1->hasFocus());
}
