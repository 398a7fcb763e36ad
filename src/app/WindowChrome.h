#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

#include "app/WindowRegion.h"

class QLabel;
class QPainter;
class QPixmap;
class QWindow;
class QWidget;
class ImageButton;

// The chrome of a window without a system title bar: its outline, moving it
// by its background, and its image buttons with their up and down faces.
// Where the window system composites, the outline is painted smooth on a
// translucent window; elsewhere the window's mask cuts it.
class WindowChrome final : public QObject {
  Q_OBJECT

 public:
  explicit WindowChrome(QWidget& window);

  // True where translucent windows show what lies behind them: Wayland, and
  // X11 while a compositing manager runs.
  static bool platformComposites();
  // Chooses between the painted outline on a translucent window and the
  // mask; before the window is first shown. By default, what the platform
  // does when the chrome is made.
  void setCompositing(bool on) { compositing_ = on; }
  bool compositing() const { return compositing_; }

  // Keeps the outline for painting and shapes the window by it: the mask is
  // the outline where nothing composites, else the outline grown by a pixel
  // for the painted edge, so that input still only reaches the panel.
  void setRegion(const WindowRegion& region);
  const WindowRegion& region() const { return region_; }
  // The kept outline goes; the window keeps its shape.
  void freeRegion();

  // Paints `background` inside the outline and the outline's edge, smooth
  // over the mask's stepped border or on the translucent window.
  void paintFace(QPainter& painter, const QPixmap& background) const;

  // A press keeps the button's up face in `upStore` and shows the one in
  // `downFace`; the release shows the kept face again, then runs `action`.
  void addImageButton(ImageButton* button, QLabel* downFace, QLabel* upStore, std::function<void()> action);

  // True while the window follows the mouse itself (not the window
  // manager's move).
  bool followingMouse() const { return following_; }

  // Starts the window system's move of the window; false where there is
  // none. Tests put a recorder in place of the platform's.
  using SystemMove = std::function<bool(QWindow&)>;
  void setSystemMove(SystemMove move) { systemMove_ = std::move(move); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool onBackground(const QPoint& pos) const;
  // The drag has gone past the drag distance: the window system moves the
  // window where it can, else the window follows the mouse.
  void startMove(Qt::MouseButton button, const QPoint& globalPos);

  QWidget& window_;
  WindowRegion region_;
  bool hasRegion_ = false;
  bool compositing_ = false;
  bool following_ = false;
  // A press on the background, waiting for the pointer to move far enough.
  Qt::MouseButton pressedButton_ = Qt::NoButton;
  QPoint pressGlobal_;
  QPoint grabOffset_;
  SystemMove systemMove_;
};
