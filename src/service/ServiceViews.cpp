#include "service/ServiceViews.h"

#include "service/Journal.h"

void ServiceViews::notify(const QString& title, const QString& text) {
  journal::writeLine(stderr, prefix_ + (title.isEmpty() ? text : title + QStringLiteral(": ") + text));
}

bool ServiceViews::showAlert() {
  if (alertShown_) return true;
  journal::writeLine(stderr, prefix_ + QStringLiteral("alarm raised: ") + alertText_);
  alertShown_ = true;
  if (alerted_) alerted_(true);
  return true;
}

void ServiceViews::hideAlert() {
  if (!alertShown_) return;
  journal::writeLine(stderr, prefix_ + QStringLiteral("alarm cleared"));
  alertShown_ = false;
  if (alerted_) alerted_(false);
}
