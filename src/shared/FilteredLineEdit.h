#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <functional>

class QMenu;

// A text box whose every way in passes one per-character key filter: typed
// keys, keys and input-method commits that carry several characters, and the
// context menu's Paste and the X11 selection's middle-click paste, each
// character judged as if typed alone. Ctrl+V arrives at the filter as the
// control character 22, which filters that do not list it swallow. Drops are
// refused. Text the program writes with setText() is not filtered.
class FilteredLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  // Decides on one character typed into a box holding `text` (the box's
  // text with the characters admitted before it). Backspace arrives as 8.
  using KeyFilter = std::function<bool(const QString& text, QChar key)>;
  // The length typing and pasting may bring the text to; 0: QLineEdit's own maxLength.
  using LengthLimit = std::function<int()>;

  static constexpr char16_t PasteKey = 22;

  explicit FilteredLineEdit(QWidget* parent = nullptr);
  FilteredLineEdit(const QString& text, QWidget* parent);

  void setKeyFilter(KeyFilter filter) { filter_ = std::move(filter); }
  void setLengthLimit(LengthLimit limit) { limit_ = std::move(limit); }

  // The characters of `text` that get in over the current selection, in order.
  QString admit(const QString& text) const;
  // Pastes the clipboard (or the X11 selection) through the filter and the limit.
  void pasteFiltered(QClipboard::Mode mode = QClipboard::Clipboard);
  // The standard context menu, its Paste (object name "edit-paste") going
  // through pasteFiltered().
  QMenu* createContextMenu();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Characters that may still come in over the selection; -1: no limit of ours.
  int roomLeft() const;

  KeyFilter filter_;
  LengthLimit limit_;
};
