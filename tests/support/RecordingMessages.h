#pragma once

#include "shared/UserMessages.h"

#include <QList>

class RecordingMessages final : public UserMessages {
 public:
  struct Shown {
    QString title;
    QString text;
    Icon icon;
  };
  void show(const QString& title, const QString& text, Icon icon) override { shown.append({title, text, icon}); }
  QList<Shown> shown;
};
