#pragma once

#include <QString>

class QWidget;

// The program's modal message boxes. Tests record them instead of showing them.
class UserMessages {
 public:
  enum class Icon { None, Information };
  virtual ~UserMessages() = default;
  // An empty title means the application's own title.
  virtual void show(const QString& title, const QString& text, Icon icon) = 0;
};

class DialogMessages final : public UserMessages {
 public:
  void show(const QString& title, const QString& text, Icon icon) override;
};
