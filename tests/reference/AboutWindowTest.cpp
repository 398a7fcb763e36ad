/*
 * Checks the About window and its texts: the labels, size and read-only text shown at first,
 * switching between the Overview and Handy Tips texts, opening a mailto link through an injected
 * URL opener, and reporting the unload once. Further tests check the layout of the texts
 * themselves: paragraphs split by blank CR LF lines, a fixed count of items, and a contact address
 * with exactly one '@'.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "reference/AboutTexts.h"
#include "reference/AboutWindow.h"

using namespace reference;

namespace {

QString shown(const AboutWindow& form) { return form.Text1->toPlainText(); }
// The texts use CR LF, but the text box holds LF line breaks, so CR LF is turned into LF before
// comparing.
QString asShown(QString text) { return text.replace("\r\n", "\n"); }

class AboutWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form.load();
    form.show();
  }
  QList<QUrl> opened;
  // The injected opener records each URL and reports success, so no desktop program is started;
  // opened is declared first so it exists before form.
  AboutWindow form{[this](const QUrl& url) {
    opened << url;
    return true;
  }};
};

TEST_F(AboutWindowTest, OpensOnTheOverview) {
  EXPECT_EQ(form.windowTitle(), "About Ostrela");
  EXPECT_EQ(form.Label1->text(), "Ostrela Vovoviz 2.1");
  EXPECT_EQ(form.Command1->text(), "Overview");
  EXPECT_EQ(form.Command2->text(), "Handy Tips");
  EXPECT_EQ(form.Label4->text(), "Comments? Email ");
  EXPECT_EQ(form.Label2->text(), contactAddress());
  EXPECT_EQ(form.Label2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(form.Text1->isReadOnly());
  EXPECT_EQ(form.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.size(), QSize(336, 210));
  EXPECT_EQ(shown(form), asShown(form.OverviewText));
}

TEST_F(AboutWindowTest, TheButtonsSwitchBetweenTheTextsAnyNumberOfTimes) {
  for (int round = 0; round < 3; ++round) {
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_EQ(shown(form), asShown(form.HandyTipsText)) << round;
    // Clicking the button of the text already shown leaves it in place.
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_EQ(shown(form), asShown(form.HandyTipsText)) << round;
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_EQ(shown(form), asShown(form.OverviewText)) << round;
  }
}

TEST_F(AboutWindowTest, TheAddressAsksTheDesktopForANewMessageAndTheWindowStays) {
  QTest::mouseClick(form.Label2, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(opened[0].toString(), "mailto:" + contactAddress());
  EXPECT_TRUE(form.isVisible());

  // From the keyboard as well; a right click does nothing.
  QTest::keyClick(form.Label2, Qt::Key_Space);
  QTest::mouseClick(form.Label2, Qt::RightButton);
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(AboutWindowTest, ClosingReportsTheUnloadOnce) {
  QSignalSpy unloaded(&form, &AboutWindow::unloaded);
  form.close();
  // The second close must not report the unload again.
  form.close();
  EXPECT_EQ(unloaded.size(), 1);
}

TEST(AboutTexts, OverviewInItsOrder) {
  // Paragraphs are split at blank lines, written as two CR LF pairs.
  const QStringList paragraphs = overviewText().split("\r\n\r\n");
  ASSERT_EQ(paragraphs.size(), 6);
  EXPECT_EQ(paragraphs[0], "Overview");
  EXPECT_TRUE(paragraphs[1].startsWith("Welcome to Ostrela Vovoviz. An all-in-one"));
  EXPECT_TRUE(paragraphs[3].startsWith("There is also a list of 'Useful Temperatures'"));
  EXPECT_TRUE(paragraphs[4].startsWith("If you have the Ostrela Sensor"));
  // The last paragraph lists one feature per CR LF line, each starting with '*'.
  const QStringList features = paragraphs[5].split("\r\n");
  ASSERT_EQ(features.size(), 10);
  for (const QString& line : features) EXPECT_TRUE(line.startsWith('*')) << line.toStdString();
  EXPECT_TRUE(features[7].startsWith(QString::fromUtf8("*Switch from \u00B0C to \u00B0F or vice-versa")));
  // Matches an LF that follows any character other than CR.
  EXPECT_FALSE(overviewText().contains(QRegularExpression("[^\r]\n")));  // every break is CR LF
}

TEST(AboutTexts, NineNumberedTips) {
  const QStringList paragraphs = handyTipsText().split("\r\n\r\n");
  // The heading plus nine tips, numbered "1. " to "9. ".
  ASSERT_EQ(paragraphs.size(), 10);
  EXPECT_EQ(paragraphs[0], "Handy Tips");
  for (int tip = 1; tip <= 9; ++tip)
    EXPECT_TRUE(paragraphs[tip].startsWith(QString::number(tip) + ". ")) << tip;
}

TEST(AboutTexts, TheContactAddressIsAnAddress) {
  const QString address = contactAddress();
  // The address must form a valid mailto URL.
  EXPECT_TRUE(QUrl("mailto:" + address).isValid());
  EXPECT_EQ(address.count('@'), 1);
}

}  // namespace
