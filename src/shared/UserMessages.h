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
  // A box that does not hold up the caller; the program goes on while it is up.
  virtual void notify(const QString& title, const QString& text, Icon icon) { show(title, text, icon); }
};

class DialogMessages final : public UserMessages {
 public:
  void show(const QString& title, const QString& text, Icon icon) override;
  void notify(const QString& title, const QString& text, Icon icon) override;
};
