/*
 * Unchecks a radio button by turning off auto-exclusivity for that one change, since exclusivity
 * would refuse it.
 */
#include "shared/OptionButtons.h"

#include <QRadioButton>

void deselectOption(QRadioButton* button) {
  if (!button->isChecked()) return;
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(exclusive);
}
