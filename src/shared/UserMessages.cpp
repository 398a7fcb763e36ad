#include "shared/UserMessages.h"

#include <QApplication>
#include <QMessageBox>

void DialogMessages::show(const QString& title, const QString& text, Icon icon) {
  QMessageBox box(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                  title.isEmpty() ? QApplication::applicationName() : title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // messages may quote what the user typed
  box.exec();
}
