#pragma once

class QRadioButton;

// Leaves an option button unselected, which Qt refuses for the selected
// button of an exclusive group; the others stay as they are.
void deselectOption(QRadioButton* button);
