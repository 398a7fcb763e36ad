#include "shared/WindowKeys.h"

#include <QShortcut>
#include <QWidget>

void closeOnEscape(QWidget& window, std::function<void()> closeBox) {
  // A window shortcut: Escape reaches it from any control of the window,
  // while an open drop-down list, a window of its own, still takes its
  // Escape first.
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, &window, [&window, closeBox = std::move(closeBox)] {
    if (closeBox)
      closeBox();
    else
      window.close();
  });
}
