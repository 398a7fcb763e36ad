/*
 * Tests that FilteredLineEdit sends every character through a key filter, and that the filter sees
 * the text built so far. This holds for typed keys, key events that carry several characters,
 * input-method commits and menu pastes. A length limit binds what the user enters but not text the
 * program sets. Ctrl+V pastes only when the filter accepts PasteKey, and drops are refused.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>

#include "shared/FilteredLineEdit.h"

namespace {

// Digits anywhere, one "." in the whole text, Backspace: enough to show that
// every character is judged against the text the earlier ones have made.
bool digitsAndOnePoint(const QString& text, QChar key) {
  if (key.isDigit() || key == u'\b') return true;
  return key == u'.' && !text.contains(u'.');
}

void pasteByMenu(FilteredLineEdit& box) {
  // The standard context menu is searched by the action's object name; unique_ptr deletes the menu
  // afterwards.
  std::unique_ptr<QMenu> menu(box.createContextMenu());
  QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
  ASSERT_NE(paste, nullptr);
  paste->trigger();
}

void sendKeyText(FilteredLineEdit& box, const QString& text) {
  // With Key_unknown the widget has only the event's text to go on, not a known key.
  QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&box, &event);
}

void commit(FilteredLineEdit& box, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QCoreApplication::sendEvent(&box, &event);
}

}  // namespace

// Every way text can come in, each through the same filter.
TEST(FilteredLineEdit, EveryWayInPassesTheFilterCharacterByCharacter) {
  struct Case {
    const char* route;
    std::function<void(FilteredLineEdit&)> enter;
    const char* before;
    const char* after;
  };
  // Worked example for the several-character event: from "1", the 2 and the first point are kept,
  // x is refused, 3 is kept, the second point is refused because the text now has one, and 4 is
  // kept, giving "12.34".
  const Case cases[] = {
      {"typed letter", [](auto& b) { QTest::keyClick(&b, Qt::Key_A); }, "1", "1"},
      {"typed digit", [](auto& b) { QTest::keyClick(&b, Qt::Key_7); }, "1", "17"},
      {"key event with several characters", [](auto& b) { sendKeyText(b, "2.x3.4"); }, "1", "12.34"},
      {"second point in one key event", [](auto& b) { sendKeyText(b, "5."); }, "1.", "1.5"},
      {"input method commit", [](auto& b) { commit(b, "\u00E9.5.6"); }, "1", "1.56"},
      {"Ctrl+V is swallowed", [](auto& b) { QTest::keyClick(&b, Qt::Key_V, Qt::ControlModifier); }, "1", "1"},
      {"context menu Paste", [](auto& b) { pasteByMenu(b); }, "1", "1.234"},
      {"Backspace", [](auto& b) { QTest::keyClick(&b, Qt::Key_Backspace); }, "12", "1"},
  };
  // Pasted after "1", this keeps the first point, 2, 3 and 4 and drops a, the second point and the
  // line end, giving "1.234".
  QGuiApplication::clipboard()->setText(QStringLiteral("a.2.3\n4"));
  for (const Case& c : cases) {
    FilteredLineEdit box;
    box.setKeyFilter(digitsAndOnePoint);
    box.setText(QString::fromUtf8(c.before));
    // Puts the cursor at the end with no selection, so entered text is appended.
    box.end(false);
    c.enter(box);
    EXPECT_EQ(box.text(), QString::fromUtf8(c.after)) << c.route;
  }
}

TEST(FilteredLineEdit, TheFirstKeyIsJudgedAgainstTheWholeTextSelectionIncluded) {
  FilteredLineEdit box;
  box.setKeyFilter(digitsAndOnePoint);
  box.setText(QStringLiteral("1.5"));
  // With everything selected, the point is judged against "1.5", which already has one, and is
  // refused; the 8 is accepted and replaces the selection.
  box.selectAll();
  QTest::keyClick(&box, Qt::Key_Period);
  EXPECT_EQ(box.text(), QStringLiteral("1.5"));
  QTest::keyClick(&box, Qt::Key_8);
  EXPECT_EQ(box.text(), QStringLiteral("8"));
}

TEST(FilteredLineEdit, LengthLimitBindsTypingAndPastingButNotTheProgram) {
  QGuiApplication::clipboard()->setText(QStringLiteral("1234567890123"));
  FilteredLineEdit own;  // QLineEdit's own maximum length
  own.setMaxLength(3);
  own.setKeyFilter(digitsAndOnePoint);
  pasteByMenu(own);
  EXPECT_EQ(own.text(), QStringLiteral("123"));

  int limit = 9;
  FilteredLineEdit box;
  box.setKeyFilter(digitsAndOnePoint);
  // The limit comes from a function that is called when needed; here it gives 9.
  box.setLengthLimit([&limit] { return limit; });
  pasteByMenu(box);
  EXPECT_EQ(box.text(), QStringLiteral("123456789"));
  sendKeyText(box, QStringLiteral("0"));
  EXPECT_EQ(box.text(), QStringLiteral("123456789"));

  box.setText(QStringLiteral("123456789012"));  // written by the program: kept whole
  EXPECT_EQ(box.text(), QStringLiteral("123456789012"));
  box.end(false);
  sendKeyText(box, QStringLiteral("3"));
  EXPECT_EQ(box.text(), QStringLiteral("123456789012")) << "may shrink, not grow";
}

TEST(FilteredLineEdit, APasteKeyTheFilterAcceptsPastesThroughTheFilterAndDropsAreRefused) {
  QGuiApplication::clipboard()->setText(QStringLiteral("4x.5.6"));
  FilteredLineEdit box;
  // Unlike Ctrl+V in the first test, this filter accepts PasteKey, so the paste goes ahead and
  // "4x.5.6" is filtered down to "4.56".
  box.setKeyFilter([](const QString& text, QChar key) {
    return key == QChar(FilteredLineEdit::PasteKey) || digitsAndOnePoint(text, key);
  });
  QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box.text(), QStringLiteral("4.56"));
  EXPECT_FALSE(box.acceptDrops());
}
