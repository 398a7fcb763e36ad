#pragma once

#include <QWidget>

class PickList;
class PresetHost;
class QTextEdit;
struct ProgramState;

// The Useful Temperatures window: categories on the left, their items on the
// right; choosing an item sets the main panel to its figure. Closing the window
// unloads it; the application object then lets it go and the next "List"
// loads a new one.
class UsefulTemperaturesWindow : public QWidget {
  Q_OBJECT
 public:
  UsefulTemperaturesWindow(ProgramState& state, PresetHost& host, QWidget* parent = nullptr);

  // Fills the lists and the description, sets the icon and the position.
  void load();
  // The unload handler: PresetsShown back to 0, the window hidden.
  void unload();

  void List1_Click();  // category chosen
  void List2_Click();  // item chosen

  // The preset list shows no item (its text becomes " ").
  void deselectPreset();

  PickList* List1;
  PickList* List2;
  QTextEdit* RichTextBox1;

 signals:
  // The window was unloaded and may be released.
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeLists();
  void colourInventors();
  void caretAfterFirstCharacter();

  ProgramState& state_;
  PresetHost& host_;
  bool unloaded_ = false;
};
