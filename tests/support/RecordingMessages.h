#pragma once

#include <QList>

#include "shared/UserMessages.h"

class RecordingMessages final : public UserMessages {
 public:
  struct Shown {
    QString title;
    QString text;
    Icon icon;
  };
  void show(const QString& title, const QString& text, Icon icon) override {
    shown.append({title, text, icon});
  }
  QList<Shown> shown;
};
