#pragma once

#include <cstddef>
#include <functional>

// Start-up work that needs no application object runs on one helper thread
// while the main thread connects to the display. The helper runs at the
// lowest priority, so it takes only the time the main thread and the display
// server leave idle, and it is joined when the program ends.
void RunAhead(std::function<void()> task);

// Loads fontconfig's configuration and font cache on the helper. That load is
// most of what a window's first text costs, and fontconfig keeps it for the
// whole process. Nothing happens where Qt does not use fontconfig.
void LoadFontConfigurationAhead();

// Waits for that load, if one was started: Qt's first use of a font would
// otherwise load a copy of its own at the same time and throw one away.
void AwaitFontConfiguration();

// Grows the heap by `bytes` at once and faults its pages in with one call:
// touching each fresh page for the first time costs far more, above all in
// a virtual machine, and the first paint touches about that much. Until
// EndStartHeap the allocator keeps that room instead of trimming it.
void ReserveStartHeap(std::size_t bytes);

// What the desktop program's start reserves: about what its main panel's
// first paint allocates.
constexpr std::size_t StartHeapBytes = 1024 * 1024;

// Gives the allocator back its usual padding and trimming once start-up is
// over; nothing happens if no room was reserved.
void EndStartHeap();
