#pragma once

#include <functional>

class QWidget;

// Escape anywhere in `window` does what its close box does: `closeBox`, or,
// when that is empty, the window's own close().
void closeOnEscape(QWidget& window, std::function<void()> closeBox = {});
