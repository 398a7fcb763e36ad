/*
 * Message boxes built on QMessageBox. show runs a modal exec on the stack and returns when the box
 * is closed. notify creates the box on the heap, shows it without modality and returns at once;
 * the box deletes itself when closed. Both use the application name when the title is empty, take
 * the active window as parent and show the text as plain text.
 */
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

void DialogMessages::notify(const QString& title, const QString& text, Icon icon) {
  auto* box = new QMessageBox(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                              title.isEmpty() ? QApplication::applicationName() : title, text,
                              QMessageBox::Ok, QApplication::activeWindow());
  box->setTextFormat(Qt::PlainText);  // the text may carry what the user or the network gave
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}
