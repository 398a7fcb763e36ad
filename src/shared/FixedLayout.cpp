/*
 * Supplies the narrow font that fixed-position windows are laid out in. Check boxes, option
 * buttons and labels whose captions no longer fit in the font this system provides are widened, or
 * made taller, within their parent's contents rectangle.
 */
#include "shared/FixedLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <algorithm>

QFont fixedLayoutFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans")});
  font.setPointSizeF(8.25);
  return font;
}

void growToCaptions(QWidget& panel) {
  for (QWidget* control : panel.findChildren<QWidget*>()) {
    QWidget* frame = control->parentWidget();
    if (!frame || control->isWindow()) continue;
    // The room to the right of and below the control inside its frame.
    const QRect room = frame->contentsRect();
    const QRect now = control->geometry();
    QSize wanted = now.size();
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
      wanted.setWidth(std::max(now.width(), control->sizeHint().width()));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      if (label->text().isEmpty()) continue;
      // A wrapping label keeps its width and grows downward to hold its lines.
      if (label->wordWrap())
        wanted.setHeight(std::max(now.height(), label->heightForWidth(now.width())));
      else
        wanted.setWidth(std::max(now.width(), label->sizeHint().width()));
    } else {
      continue;
    }
    // A control never shrinks: the cap is the room up to the frame's right edge, or its present
    // width when it already reaches past that edge.
    wanted.setWidth(std::min(wanted.width(), std::max(now.width(), room.right() + 1 - now.x())));
    wanted.setHeight(std::min(wanted.height(), std::max(now.height(), room.bottom() + 1 - now.y())));
    if (wanted != now.size()) control->resize(wanted);
  }
}
