/*
 * Switches every QLabel found anywhere under the panel to plain text.
 */
#include "shared/PlainText.h"

#include <QLabel>

void showLabelsAsPlainText(QWidget* panel) {
  for (QLabel* label : panel->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}
