#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Hands a URL to the desktop (the default e-mail program for "mailto:").
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener desktopUrlOpener();

// The About window: the overview and the handy tips, the version and the
// contact address. Loaded on first use and released on close, so each opening
// starts at the overview.
class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  explicit AboutWindow(UrlOpener openUrl, QWidget* parent = nullptr);

  // Assembles the texts, shows the overview, places the window.
  void load();

  void Command1_Click();  // Overview
  void Command2_Click();  // Handy Tips
  void Label2_Click();    // the contact address

  QString OverviewText;
  QString HandyTipsText;

  QPushButton* Command1;
  QLabel* Label1;
  QPushButton* Command2;
  QPlainTextEdit* Text1;
  QLabel* Label4;
  QLabel* Label2;

 signals:
  // The window was closed and may be released.
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showText(const QString& text);

  UrlOpener openUrl_;
  bool unloaded_ = false;
};
