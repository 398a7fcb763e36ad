#pragma once

// Readable Qt values in test failure messages (included into every test file).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  for (qsizetype i = 0; i < list.size(); ++i) *out << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
  *out << '}';
}

// Waits that fail the test where Qt's own would only return from it.
#include "GTestWaits.h"
