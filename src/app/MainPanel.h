#pragma once

// The controls are public: other panels read, write and press them, so their
// classes come with this header.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/ImageButton.h"
#include "converter/Conversion.h"
#include "converter/ThermometerScale.h"

class MainPanelHost;
struct ProgramState;
class UserMessages;
class WindowChrome;

// The thermometer picture of the main panel: its background picture, and over
// it the mercury column and the two scales of the last drawing.
class ThermometerPicture : public QWidget {
  Q_OBJECT

 public:
  explicit ThermometerPicture(QWidget* parent = nullptr);

  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

  // Erases all drawing; the background picture stays.
  void clear();
  void setScale(const converter::ThermometerScale& scale);
  const std::optional<converter::ThermometerScale>& scale() const { return scale_; }

  // A point of the widget in the picture's user units (x -1..1, y -1.15..0.33).
  QPointF toUserUnits(const QPointF& pixel) const;

 signals:
  // Mouse events with their position in user units. While a button is held
  // after a press here, moves and the release keep coming, also from
  // outside the picture.
  void mouseDown(Qt::MouseButton button, QPointF at);
  void mouseMoved(Qt::MouseButtons buttons, QPointF at);
  void mouseUp(Qt::MouseButton button, QPointF at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  std::optional<converter::ThermometerScale> scale_;
};

// The main panel: the converter, the thermometer and the buttons that open the
// other panels. Controls keep their historical names as members and object
// names; buttons that other panels "press" are public methods.
class MainPanel : public QWidget {
  Q_OBJECT

 public:
  MainPanel(ProgramState& state, UserMessages& messages, MainPanelHost& host, QWidget* parent = nullptr);

  // The panel's part of the start-up: texts, direction, decimal places,
  // position, pictures.
  void load();
  // Starts decoding the pictures load() shows, ahead of it; callable before
  // the application object exists.
  static void prefetchPictures();

  // Buttons.
  void Command1_Click();  // Convert, the user's: the focus goes to the entry box
  // Converts what the panel shows for a reading of the monitor; the focus
  // stays where the user left it.
  void convertReading();
  void Command2_Click();  // preset temperatures
  void Command3_Click();  // monitoring settings
  void Command4_Click();  // temperature plot
  void FarCmnd();         // convert Text1 from Fahrenheit
  void CelCmnd();         // convert Text1 from Celsius
  void closeProgram();    // ends the program
  // The close box: closes unless an alert is in force, else notes the wish.
  void requestClose();
  // The minimise box: the panel goes to the task bar, the presets with it.
  void minimise();
  // Frees the kept outline at the program's end; the window keeps its shape.
  void freeWindowRegion();
  WindowChrome& chrome() { return *chrome_; }
  // False where the window system never says that a window was minimised or
  // restored (Wayland); the panel then follows its own minimise and its
  // activation instead.
  static bool platformReportsMinimise();
  void setMinimiseReported(bool reported) { minimiseReported_ = reported; }

  // Mercury dragging: mouse handlers of PicTherm, Y in its user units.
  void PicTherm_MouseDown(Qt::MouseButton button);
  void PicTherm_MouseMove(float Y);
  void PicTherm_MouseUp(Qt::MouseButton button);

  void Option1_Click();
  void Option2_Click();
  void Combo1_Click();
  // The key filter of Text1; true when the key may enter the box.
  bool Text1_KeyPress(QChar key);
  // The length the key filter allows in Text1 (0: no limit yet).
  int text1MaxLength() const { return text1MaxLength_; }

  // Converts the entry in `direction` and draws both scales for its value.
  void convertEntry(converter::Direction direction);
  // Draws the conversion of the current value on a scale of kind `range`.
  void drawConversion(converter::Direction direction, converter::ScaleRange range);
  // Redraws at mouse height Y on the scale of the last conversion.
  void redrawAt(converter::Direction direction, converter::ScaleRange range, float Y);

  int16_t DecimalPlaces = 2;
  float InputValue = 0.0f;
  int16_t ScaleDigits = 0;
  int16_t DecimalZeros = 0;
  float MercuryTop = 0.0f;
  bool Dragging = false;
  QString EntryMessage;

  QGroupBox* Frame1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QGroupBox* Frame2;
  QLineEdit* Text1;
  QPushButton* Command1;
  QLineEdit* Text2;
  QLabel* ProgressLbl;
  QComboBox* Combo1;
  QLabel* Label1;
  ThermometerPicture* PicTherm;
  QLabel* leftpicindicator;
  QLabel* rightpicindicator;
  QLabel* TitLbl;
  QPushButton* Command2;
  QPushButton* Command3;
  QPushButton* Command4;
  ImageButton* QuesB;
  ImageButton* Min;
  ImageButton* CloseB;
  QLabel* QuesHolder;
  QLabel* MinHolder;
  QLabel* CloseHolder;
  QLabel* TempHolder;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;  // minimise and restore
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void convertShown();
  void setText1MaxLength(int length);

  ProgramState& state_;
  UserMessages& messages_;
  MainPanelHost& host_;
  WindowChrome* chrome_;
  QPixmap background_;
  int text1MaxLength_ = 0;
  bool unloading_ = false;
  bool minimiseReported_ = platformReportsMinimise();
  bool minimised_ = false;             // by its own Minimize, where that is not reported
  bool awaitingDeactivation_ = false;  // minimised while active
  bool keepFocus_ = false;             // converting for a reading
  bool steppingCombo1_ = false;        // a key or the wheel steps Combo1
};
