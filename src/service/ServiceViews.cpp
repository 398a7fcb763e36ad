/*
 * Notices become one prefixed line on standard error: title, colon, text.
 */
#include "service/ServiceViews.h"

#include "service/Journal.h"

void ServiceViews::notify(const QString& title, const QString& text) {
  journal::writeLine(stderr, prefix_ + (title.isEmpty() ? text : title + QStringLiteral(": ") + text));
}
