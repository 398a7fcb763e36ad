/*
 * Builds the About window: a fixed-size window whose two buttons switch a read-only text box
 * between the overview and the handy tips, with a version caption and a contact address that acts
 * as a link. The constructor places every control at fixed pixel positions and wires the buttons.
 * load() must run afterwards, because it fills the texts and the address and then positions the
 * window. Clicks and key presses on the address go through eventFilter to Label2_Click, which
 * builds a mailto URL and passes it to the opener given at construction. Closing emits unloaded at
 * most once.
 */
#include "reference/AboutWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "reference/AboutTexts.h"
#include "reference/Placement.h"
#include "shared/FixedLayout.h"
#include "shared/PlainText.h"
#include "shared/WindowKeys.h"

using namespace reference;

// The default opener hands the URL to the desktop. A caller may pass any other UrlOpener to the
// constructor, or an empty one, in which case the address does nothing.
UrlOpener desktopUrlOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

AboutWindow::AboutWindow(UrlOpener openUrl, QWidget* parent) : QWidget(parent, Qt::Window), openUrl_(std::move(openUrl)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About Ostrela"));
  setFixedSize(twipsToPixels(5040), twipsToPixels(3150));  // 336 by 210
  // The controls stand at fixed places: their captions keep the face they
  // were placed for, as the main panel's do; the help text follows the desktop.
  setFont(fixedLayoutFont());
  closeOnEscape(*this);

  Command1 = new QPushButton(QStringLiteral("Overview"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(8, 6, 84, 24);

  Label1 = new QLabel(versionCaption(), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(96, 6, 144, 24);

  Command2 = new QPushButton(QStringLiteral("Handy Tips"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(244, 6, 84, 24);

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setAccessibleName(QStringLiteral("Help text"));
  Text1->setReadOnly(true);
  // Starting from the application font and marking every property as resolved makes the text box
  // keep this font. Without that, it would inherit the fixed layout font set on the window above.
  QFont desktop = QApplication::font(Text1);
  desktop.setResolveMask(QFont::AllPropertiesResolved);
  Text1->setFont(desktop);
  // Keeping the scroll bar always visible gives the text the same width whether or not the current
  // text overflows the 144-pixel-high box.
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setGeometry(8, 36, 320, 144);

  Label4 = new QLabel(QStringLiteral("Comments? Email "), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label4->setGeometry(8, 184, 120, 20);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // Plain text format means the address is shown exactly as configured and is never read as rich
  // text.
  Label2->setTextFormat(Qt::PlainText);
  Label2->setToolTip(QStringLiteral("Write to us"));
  Label2->setAccessibleDescription(QStringLiteral("Opens a new message in your e-mail program"));
  QPalette link = Label2->palette();
  // Copying the palette's link colour into WindowText makes the label look like a link without
  // using rich-text anchors.
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  Label2->setPalette(link);
  // Reachable from the keyboard too: Space or Enter opens the message.
  Label2->setFocusPolicy(Qt::StrongFocus);
  // QLabel has no click signal, so the window watches Label2's mouse and key events in
  // eventFilter.
  Label2->installEventFilter(this);
  Label2->setGeometry(128, 184, 200, 20);

  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  showLabelsAsPlainText(this);
}

// The texts are stored before showText so that the overview is shown, and the buttons can later
// switch between the stored copies.
void AboutWindow::load() {
  OverviewText = overviewText();
  HandyTipsText = handyTipsText();
  showText(OverviewText);
  Label2->setText(contactAddress());
  Label2->setCursor(Qt::PointingHandCursor);
  growToCaptions(*this);
  const QRect screen = openingScreen();
  // (1770 + 7) / 15 = 118, so the frame's top edge sits 118 pixels below the top of the screen
  // under the mouse, centred across its width.
  move(centredHorizontally(screen, frameGeometry().size(), twipsToPixels(1770)));
}

void AboutWindow::showText(const QString& text) {
  Text1->clear();
  // The texts keep their CR LF; the box breaks lines on the LF.
  QString shown = text;
  // Only CR LF pairs are replaced, so a lone LF is left as it is. Without the replacement, the box
  // would receive each CR as well.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text1->setPlainText(shown);
}

void AboutWindow::Command1_Click() { showText(OverviewText); }

void AboutWindow::Command2_Click() { showText(HandyTipsText); }

void AboutWindow::Label2_Click() {
  // The URL is "mailto:" plus whatever text Label2 holds. With an empty opener nothing happens,
  // and the opener's result is ignored.
  if (openUrl_) openUrl_(QUrl(QStringLiteral("mailto:") + Label2->text()));
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label2) {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The release must be a left-button release inside the label. Pressing on the address and
      // letting go elsewhere opens nothing.
      if (mouse->button() == Qt::LeftButton && Label2->rect().contains(mouse->position().toPoint())) {
        Label2_Click();
        // Returning true consumes the event, so the label does no further handling of it.
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Label2_Click();
        return true;
      }
    }
  }
  // Every other event, and every event for other watched objects, goes through the base handling
  // unchanged.
  return QWidget::eventFilter(watched, event);
}

void AboutWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // The event is always accepted. The flag ensures unloaded is emitted only on the first close,
  // even if closeEvent runs again.
  if (unloaded_) return;
  unloaded_ = true;
  emit unloaded();
}
