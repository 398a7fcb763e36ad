#pragma once

#include <QString>
#include <array>

// The nine alarm sounds: the name shown in the sound list, the wave resource
// written at start-up and the file it is written to. Writer and player use
// these same file names.
struct AlarmSound {
  const char* name;      // as listed in the settings panel
  const char* resource;  // wave resource name
  const char* fileName;  // file in the sound directory
};

namespace sounds {

inline constexpr int Count = 9;

// In the order of the settings panel's sound list (index 0..8).
inline constexpr std::array<AlarmSound, Count> ByListIndex{{
    {"Bleep", "BLEEP", "tmpBleep.$$$"},
    {"Bleep2", "BLEEP2", "tmpBlee2.$$$"},
    {"Ready", "READY", "tmpReady.$$$"},
    {"Buzz", "BUZZ", "tmpBuzzi.$$$"},
    {"Attention", "ATTENTION", "tmpAttn.$$$"},
    {"TooDoo", "TOODOO", "tmpTDoo.$$$"},
    {"Digi", "DIGI", "tmpDigi.$$$"},
    {"Croak", "CROAK", "tmpCroak.$$$"},
    {"Squeak", "SQUEAK", "tmpSqeek.$$$"},
}};

// The order in which start-up writes the files.
inline constexpr std::array<int, Count> StartupOrder{4, 0, 1, 2, 3, 5, 6, 7, 8};

// Full path of the sound at a list index; empty when the index is outside the table.
QString fileForIndex(const QString& soundDir, int index);

// List index of a sound name, compared exactly; -1 when no sound has that name.
int indexOfName(const QString& name);

}  // namespace sounds
