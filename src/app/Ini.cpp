#include "app/Ini.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <cmath>

#include "logging/Windows1252.h"
#include "shared/LeadingNumber.h"
#include "shared/OptionButtons.h"
#include "shared/SettingsFile.h"

namespace ini {

namespace {

// Written on Windows: its code page, and values cut to the 127 characters of
// the buffer the program read them into.
SettingsFile readSettings(const QString& startDir) {
  return SettingsFile::read(QDir(startDir).filePath(QString::fromLatin1(FileName)),
                            {.maxValueLength = 127, .eightBit = fromWindows1252});
}

std::optional<QString> setting(const SettingsFile& file, const QString& key) {
  return file.value(QString::fromLatin1(Section), key);
}

QString captionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return {};
}

bool hasCaption(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w);
}

void setCaption(QWidget* w, const QString& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
}

// Check boxes take 0, 1 or 2, the number rounded to a whole one first (halves
// to even, as for any integer setting); option buttons are selected by any
// non-zero value. A value a control cannot take is skipped, as is a control
// without one.
void setValue(QWidget* w, double value) {
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    const double whole = std::nearbyint(value);
    // 1 is ticked and 2 greyed, unlike the order of Qt's states.
    if (whole == 0)
      c->setCheckState(Qt::Unchecked);
    else if (whole == 1)
      c->setCheckState(Qt::Checked);
    else if (whole == 2)
      c->setCheckState(Qt::PartiallyChecked);
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    if (value != 0)
      r->click();
    else
      deselectOption(r);
  }
}

}  // namespace

QString ReadIni(const QString& startDir, const QString& key, const QString& defaultValue) {
  return setting(readSettings(startDir), key).value_or(defaultValue);
}

bool LoadSettings(const QString& startDir, const QList<QWidget*>& controls) {
  const SettingsFile settings = readSettings(startDir);
  if (!setting(settings, QStringLiteral("FileId"))
           .value_or(QStringLiteral("None"))
           .startsWith(QLatin1String("therm")))
    return false;
  for (QWidget* control : controls) {
    const QString prefix = QStringLiteral("form3.") + control->objectName();
    if (hasCaption(control)) {
      if (auto caption = setting(settings, prefix + QStringLiteral(".caption"));
          caption && *caption != captionOf(control))
        setCaption(control, *caption);
    }
    if (auto value = setting(settings, prefix + QStringLiteral(".value")))
      setValue(control, leadingNumber(*value));
  }
  return true;
}

}  // namespace ini
