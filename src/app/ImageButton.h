#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A title-bar button drawn from a bitmap. Any mouse button presses it; the
// release counts wherever the pointer is then, so a press that wanders off
// still completes. Space (or Enter) and the accessible press action press
// it from the keyboard and assistive technology.
class ImageButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ImageButton(QWidget* parent = nullptr);

  QPixmap pixmap() const { return pixmap_; }
  void setPixmap(const QPixmap& pixmap);
  QSize sizeHint() const override;

 signals:
  void faceDown();  // pressed: show the "down" face
  void faceUp();    // released: show the "up" face, then act

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void press(bool byKey = false);
  void release();

  QPixmap pixmap_;
  bool held_ = false;
  bool byKey_ = false;  // held with Space
};
