#pragma once

#include <QLocale>

// Pins another default locale for one case and gives the previous one back.
struct LocaleGuard {
  explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
  ~LocaleGuard() { QLocale::setDefault(before); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

  const QLocale before = QLocale();
};
