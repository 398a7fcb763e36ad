#pragma once

#include <functional>

// Start-up work that needs no application object runs on one helper thread
// while the main thread connects to the display. The helper runs at the
// program's priority, and it is joined when the program ends.
void RunAhead(std::function<void()> task);

// Loads fontconfig's configuration and font cache on the helper. That load is
// most of what a window's first text costs, and fontconfig keeps it for the
// whole process. Nothing happens where Qt does not use fontconfig.
void LoadFontConfigurationAhead();

// Waits for that load, if one was started: Qt's first use of a font would
// otherwise load a copy of its own at the same time and throw one away.
void AwaitFontConfiguration();
