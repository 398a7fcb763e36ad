#pragma once

#include <QString>
#include <QWidget>

// The settings file of the Vovovizing panel and its reader.
namespace ini {

inline constexpr auto FileName = "zi_dudezezoziv.INI";
inline constexpr auto Section = "ARB";

// The trimmed value of `key` in section "ARB" of the settings file in
// `startDir`, or `defaultValue` when the file or the key is missing.
QString ReadIni(const QString& startDir, const QString& key, const QString& defaultValue);

// Restores the captions and values of `controls` (in this order) from the
// settings file: "form3.<name>.caption" and "form3.<name>.value". Nothing is
// read unless "FileId" begins with "therm". Returns whether the file was used.
bool LoadSettings(const QString& startDir, const QList<QWidget*>& controls);

}  // namespace ini
