#pragma once

#include <QFont>

class QWidget;

// The face the fixed layouts were drawn for: a narrow 8-point face whatever
// the desktop's font, so their captions stay inside the same pixels. Windows
// whose controls stand at fixed places use it; the others follow the desktop.
QFont fixedLayoutFont();

// Where a face on this system is wider than the one the layout was drawn
// for, the check boxes, option buttons and labels of `panel` whose captions
// would be cut grow to fit, as far as their frame leaves room.
void growToCaptions(QWidget& panel);
