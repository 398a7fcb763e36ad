#pragma once

#include <QString>

// The texts of the About window. Lines end in CR LF; a blank line separates
// paragraphs.
namespace reference {

QString overviewText();
QString handyTipsText();

// "Ostrela Vovoviz 2.1"
QString versionCaption();

// Where comments go: a build setting (OSTRELA_CONTACT_ADDRESS).
QString contactAddress();

}  // namespace reference
