#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

#include "app/WindowRegion.h"

class QLabel;
class QPainter;
class QWidget;
class ImageButton;

// The chrome of a window without a system title bar: its outline as the
// window's mask and painted edge, moving it by its background, and its
// image buttons with their up and down faces.
class WindowChrome final : public QObject {
  Q_OBJECT

 public:
  explicit WindowChrome(QWidget& window);

  // Applies the outline as the window's mask and keeps it for painting.
  void setRegion(const WindowRegion& region);
  const WindowRegion& region() const { return region_; }
  // The kept outline goes; the window keeps its shape.
  void freeRegion();

  // Paints the outline's edge, smooth over the mask's stepped border.
  void paintEdge(QPainter& painter) const;

  // A press keeps the button's up face in `upStore` and shows the one in
  // `downFace`; the release shows the kept face again, then runs `action`.
  void addImageButton(ImageButton* button, QLabel* downFace, QLabel* upStore, std::function<void()> action);

  // True while the window follows the mouse itself (not the window
  // manager's move).
  bool followingMouse() const { return following_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool onBackground(const QPoint& pos) const;

  QWidget& window_;
  WindowRegion region_;
  bool hasRegion_ = false;
  bool following_ = false;
  QPoint grabOffset_;
};
