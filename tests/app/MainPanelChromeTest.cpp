/*
 * Drives `MainPanel` through its window chrome: the shaped outline and mask, moving the panel by
 * its background, the image buttons, and dragging the mercury to set a temperature. Each test gets
 * a `ProgramState`, a recording message sink and a `FakeMainPanelHost` that counts requests, and
 * the panel is built on these and loaded in `SetUp`. Input goes either through the window with
 * `QTest`, which exercises hit-testing and moving, or straight to the picture with `sendMouse`.
 * Results are read from the panel's public controls, the host's counters, the recorded messages
 * and grabbed images compared with the resource bitmaps.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <ostream>

#include "FakeMainPanelHost.h"
#include "app/WindowChrome.h"
#include "app/WindowRegion.h"
#include "app/MainPanel.h"
#include "shared/ProgramState.h"
#include "support/RecordingMessages.h"

// `Q_INIT_RESOURCE` declares the resource initialiser where it is used, so the call sits in a
// global-namespace function and not inside the anonymous namespace.
static void registerChromeResources() { Q_INIT_RESOURCE(resources); }

namespace {

// The event goes to the widget directly and skips the window's hit-testing. Its global position is
// derived from the local one.
void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A face as pixels, whatever form the pixmap keeps it in.
QImage pixels(const QPixmap& face) {
  return face.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
// This loads a bitmap from the compiled resources and converts it to the same format `pixels`
// uses, so a button face compares equal to the bitmap it came from.
QImage bitmap(const char* name) {
  return QImage(QStringLiteral(":/bitmaps/") + QLatin1String(name))
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The state, messages and host are declared before `panel`, so they exist when it is constructed
// and are destroyed after it.
class Chrome : public testing::Test {
 protected:
  static void SetUpTestSuite() { registerChromeResources(); }
  // Tests that need their own panel construct a second `MainPanel`, and it is loaded only where a
  // test calls `load` itself.
  void SetUp() override { panel.load(); }

  void showPanel() {
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }

  // This behaves like typing into the entry and pressing convert, which sets the value that later
  // drags work from.
  void convert(const char* text) {
    panel.Text1->setText(QString::fromLatin1(text));
    panel.Command1_Click();
  }

  // The picture's pixel at user height y (x in the middle of the column).
  QPointF pictureAt(double y) const {
    const QSizeF size = panel.PicTherm->size();
    // The scale runs from user height -1.15 at the top pixel to 0.33 at the bottom. For example, y
    // = -0.5 gives 0.65 / 1.48 ≈ 0.44 of the height.
    return {size.width() / 2.0, (y + 1.15) / 1.48 * size.height()};
  }

  ProgramState state;
  RecordingMessages messages;
  FakeMainPanelHost host;
  MainPanel panel{state, messages, host};
};

// ---------------------------------------------------------------------------
// The outline

TEST_F(Chrome, TheMaskIsTheOutlineAndHoldsEveryControl) {
  // Scale 1 and zero offsets give the outline at design size.
  const QRegion region = BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f).region();
  EXPECT_EQ(panel.mask(), region);
  for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Hidden children take up no room, so they need not fit inside the outline.
    if (child->isHidden()) continue;
    SCOPED_TRACE(child->objectName().toStdString());
    EXPECT_TRUE(region.contains(child->geometry()));
  }
  // The background picture covers the whole shape, so no bare corner shows.
  EXPECT_TRUE(QRegion(QRect(0, 0, 209, 328)).contains(region.boundingRect()));
}

TEST_F(Chrome, TheEdgeIsPaintedWithoutAPicture) {
  // Even with no background picture the rim is drawn along the outline.
  MainPanel bare{state, messages, host};
  // `bare` is never loaded and so has no background picture. The outline is given straight to its
  // chrome.
  bare.chrome().setRegion(BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f));
  const QImage image = bare.grab().toImage();
  // The rim colour sits at x = 1 but not at x = 4, so the rim is a thin line.
  EXPECT_EQ(image.pixelColor(1, 200), QColor(150, 96, 40));
  EXPECT_NE(image.pixelColor(4, 200), QColor(150, 96, 40));
}

// Where the window system composites, the outline is painted smooth on a
// translucent window and the corners show what lies behind; elsewhere the
// mask cuts them. Either way input reaches only the panel. The pictures are
// kept beside the test program for a look.
TEST_F(Chrome, TheCornersAreCutByTheMaskOrLeftTransparentWhereTheSystemComposites) {
  const QRegion outline = BuildWindowRegion(1.0f, 1.0f, 0.0f, 0.0f).region();
  const QPoint corner(0, 0), inside(100, 200);
  ASSERT_FALSE(outline.contains(corner));
  ASSERT_TRUE(outline.contains(inside));
  for (bool compositing : {false, true}) {
    SCOPED_TRACE(compositing ? "compositing" : "masked");
    MainPanel shaped{state, messages, host};
    // Compositing is set before `load`, because `load` chooses between a translucent window and a
    // cut mask.
    shaped.chrome().setCompositing(compositing);
    shaped.load();
    EXPECT_EQ(shaped.testAttribute(Qt::WA_TranslucentBackground), compositing);
    EXPECT_FALSE(shaped.mask().contains(corner));
    // The mask contains the whole outline. Only without compositing must it equal the outline
    // exactly.
    EXPECT_EQ(shaped.mask().intersected(outline), outline);
    if (!compositing) {
      EXPECT_EQ(shaped.mask(), outline);
    }

    const QImage image = shaped.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(QStringLiteral("screenshots"));
    image.save(QStringLiteral("screenshots/outline-%1.png").arg(compositing ? "composited" : "masked"));
    EXPECT_EQ(image.pixelColor(inside).alpha(), 255);
    // Pixels the outline's edge only partly covers.
    int blended = 0;
    // Partly transparent pixels come only from the smoothed edge drawn on a translucent window.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        blended += alpha > 0 && alpha < 255;
      }
    if (compositing) {
      EXPECT_EQ(image.pixelColor(corner).alpha(), 0);
      EXPECT_GT(blended, 40);
    } else {
      EXPECT_EQ(image.pixelColor(corner).alpha(), 255);
      EXPECT_EQ(blended, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Moving by the background

TEST_F(Chrome, APressOnTheBackgroundMovesThePanelWithAnyButton) {
  showPanel();
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    const QPoint start = panel.pos();
    const QPoint background(8, 110);
    // No child lies under this point, so the press reaches the panel's own background.
    ASSERT_EQ(panel.childAt(background), nullptr);
    QTest::mousePress(panel.windowHandle(), button, {}, background);
    QTest::mouseMove(panel.windowHandle(), background + QPoint(30, 20));
    // The panel moves by the same (30, 20) as the pointer.
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));
    // The pointer stays over the same spot of the panel that moved with it.
    QTest::mouseRelease(panel.windowHandle(), button, {}, background);
    EXPECT_FALSE(panel.chrome().followingMouse());
    QTest::mouseMove(panel.windowHandle(), background + QPoint(60, 60));
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));  // released: it stays
    // This waits for the native window to report the position the widget already holds.
    QTRY_COMPARE(panel.windowHandle()->position(), panel.pos());
  }
}

TEST_F(Chrome, OnlyADragPastTheDragDistanceStartsTheWindowSystemsMove) {
  showPanel();
  int systemMoves = 0;
  // This hook stands in for the window system's move and reports that the move started, so the
  // test can count the attempts.
  panel.chrome().setSystemMove([&systemMoves](QWindow&) {
    ++systemMoves;
    return true;
  });
  const int distance = QApplication::startDragDistance();
  // The tremble case moves `distance - 1`, which has to be a real move for the case to mean
  // anything.
  ASSERT_GT(distance, 1);
  const QPoint background(8, 110);
  ASSERT_EQ(panel.childAt(background), nullptr);
  const struct {
    const char* what;
    QList<QPoint> moves;  // pointer positions while the button is held
    int started;
  } cases[] = {
      {"a click 1 ms long", {}, 0},
      {"a tremble within the drag distance",
       {background + QPoint(1, 0), background + QPoint(0, distance - 1)},
       0},
      {"a drag", {background + QPoint(1, 1), background + QPoint(distance + 5, 0)}, 1},
  };
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (button == Qt::LeftButton ? " (left)" : " (right)"));
      systemMoves = 0;
      const QPoint start = panel.pos();
      QTest::mousePress(panel.windowHandle(), button, {}, background);
      for (const QPoint& at : c.moves) QTest::mouseMove(panel.windowHandle(), at, 1);
      // No move at all, and the window stays put, before the pointer has
      // gone far enough; then the spot pressed comes under the pointer.
      const bool dragged = c.started > 0;
      // For the drag, the last move is `(distance + 5, 0)` from the pressed spot, so the panel
      // ends that far from `start`.
      EXPECT_EQ(panel.pos(), dragged ? start + c.moves.last() - background : start);
      if (button == Qt::LeftButton) {
        EXPECT_EQ(systemMoves, c.started);
        EXPECT_FALSE(panel.chrome().followingMouse());
      } else {
        // Window managers move only with the left button: the window follows.
        EXPECT_EQ(systemMoves, 0);
        // Following is on during a right-button drag and ends on release.
        EXPECT_EQ(panel.chrome().followingMouse(), dragged);
      }
      QTest::mouseRelease(panel.windowHandle(), button, {}, c.moves.isEmpty() ? background : c.moves.last(),
                          1);
      EXPECT_FALSE(panel.chrome().followingMouse());
      // After the release the pointer moves the window no more.
      const QPoint after = panel.pos();
      QTest::mouseMove(panel.windowHandle(), background + QPoint(60, 60));
      EXPECT_EQ(panel.pos(), after);
      // The release adds no system move, so the count is still the one from the drag.
      EXPECT_EQ(systemMoves, c.started * (button == Qt::LeftButton));
      // Moving back lets the next case start from the same spot.
      panel.move(start);
    }
  }
}

TEST_F(Chrome, APressOnAControlDoesNotMoveThePanel) {
  showPanel();
  panel.TitLbl->setText(QStringLiteral("Lab"));
  for (QWidget* control : {static_cast<QWidget*>(panel.TitLbl), static_cast<QWidget*>(panel.Label1),
                           static_cast<QWidget*>(panel.PicTherm), static_cast<QWidget*>(panel.Frame1)}) {
    SCOPED_TRACE(control->objectName().toStdString());
    const QPoint start = panel.pos();
    // Each press lands 2 pixels inside the control and is given in panel coordinates for the
    // window event.
    const QPoint at = control->mapTo(&panel, QPoint(2, 2));
    QTest::mousePress(panel.windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseMove(panel.windowHandle(), at + QPoint(30, 20));
    QTest::mouseRelease(panel.windowHandle(), Qt::RightButton, {}, at + QPoint(30, 20));
    EXPECT_EQ(panel.pos(), start);
  }
}

// ---------------------------------------------------------------------------
// The image buttons

struct ButtonCase {
  const char* name;
  const char* upFace;
  const char* downFace;
  // This reads the host counter that the button's action raises.
  int (*actions)(const FakeMainPanelHost&);  // how often the action ran
};

// This gives the parameter's name to gtest's output in place of a byte dump.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ImageButtons : public Chrome, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ImageButtons, ReleaseAwayStillRestoresTheFaceAndActs) {
  const ButtonCase c = GetParam();
  showPanel();
  auto* button = panel.findChild<ImageButton*>(QString::fromLatin1(c.name));
  ASSERT_NE(button, nullptr);
  const QImage up = bitmap(c.upFace);
  const QImage down = bitmap(c.downFace);
  ASSERT_NE(up, down);
  EXPECT_EQ(pixels(button->pixmap()), up);

  const QPoint centre = button->geometry().center();
  // A right-button press is enough to show the pressed face.
  QTest::mousePress(panel.windowHandle(), Qt::RightButton, {}, centre);
  EXPECT_EQ(pixels(button->pixmap()), down);
  // Pressing the button leaves `TempHolder`'s picture unchanged.
  EXPECT_EQ(pixels(panel.TempHolder->pixmap()), up);
  EXPECT_EQ(c.actions(host), 0);  // nothing happens before the release

  QTest::mouseMove(panel.windowHandle(), QPoint(150, 300));
  // The release far outside the window still restores the face and runs the action once.
  QTest::mouseRelease(panel.windowHandle(), Qt::RightButton, {}, QPoint(300, -40));
  EXPECT_EQ(pixels(button->pixmap()), up);
  EXPECT_EQ(c.actions(host), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageButtons,
                         testing::Values(ButtonCase{"QuesB", "QUESUP", "QUESDOWN",
                                                    [](const FakeMainPanelHost& h) { return h.about; }},
                                         ButtonCase{"Min", "MINUSUP", "MINUSDOWN",
                                                    [](const FakeMainPanelHost& h) {
                                                      // Only minimising resizes are counted here.
                                                      return int(h.resizes.count(true));
                                                    }},
                                         ButtonCase{"CloseB", "XUP", "XDOWN",
                                                    [](const FakeMainPanelHost& h) { return h.unloaded; }}));

TEST_F(Chrome, MinimiseTakesThePresetsAlongOnlyWhenTheyAreShown) {
  for (int16_t shown : {0, 1}) {
    state.PresetsShown = shown;
    // This restores the panel between rounds.
    panel.showNormal();
    host.resizes.clear();
    panel.Min->click();
    EXPECT_TRUE(panel.isMinimized());
    EXPECT_EQ(pixels(panel.Min->pixmap()), bitmap("MINUSUP"));
    EXPECT_EQ(host.resizes, QList<bool>{true});
    // The host is not reset, so the count is cumulative. It matches `shown` only because the 0
    // round runs first.
    EXPECT_EQ(host.presetsHidden, shown);
  }
  panel.showNormal();
  // Restoring reports a resize that is not minimised.
  EXPECT_EQ(host.resizes.last(), false);
}

TEST_F(Chrome, KeyboardAndAssistiveTechnologyPressTheButtons) {
  showPanel();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(panel.QuesB);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Button);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("About/Help"));
  ASSERT_NE(face->actionInterface(), nullptr);
  EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  // The press action may be handled later, so the check waits up to two seconds.
  face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_COMPARE_WITH_TIMEOUT(host.about, 1, 2000);
  EXPECT_EQ(pixels(panel.QuesB->pixmap()), bitmap("QUESUP"));

  panel.QuesB->setFocus();
  // The space key shows the pressed face, and the action waits for the key release.
  QTest::keyPress(panel.QuesB, Qt::Key_Space);
  EXPECT_EQ(pixels(panel.QuesB->pixmap()), bitmap("QUESDOWN"));
  EXPECT_EQ(host.about, 1);
  QTest::keyRelease(panel.QuesB, Qt::Key_Space);
  EXPECT_EQ(host.about, 2);
  EXPECT_EQ(pixels(panel.QuesB->pixmap()), bitmap("QUESUP"));
  EXPECT_EQ(panel.QuesB->focusPolicy(), Qt::TabFocus);  // a click leaves the focus in the entry box
}

TEST_F(Chrome, AFocusedImageButtonShowsAFrameOnItsPicture) {
  showPanel();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  for (ImageButton* button : {panel.QuesB, panel.Min, panel.CloseB}) {
    SCOPED_TRACE(button->objectName().toStdString());
    panel.Text1->setFocus();
    const QImage plain = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Reached with Tab, as the keyboard reaches it.
    for (int i = 0; i < 30 && !button->hasFocus(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop is capped at 30 presses, so a button that can't be reached fails here rather than
    // looping.
    ASSERT_TRUE(button->hasFocus());
    const QImage focused = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(focused.size(), plain.size());
    // The frame is checked at the corners and midpoints of the edge ring, then inside it.
    const int right = focused.width() - 1, bottom = focused.height() - 1;
    // A black ring at the edge with a white one inside, all the way round.
    for (const QPoint& p : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                            QPoint(right / 2, 0), QPoint(0, bottom / 2)})
      EXPECT_EQ(focused.pixelColor(p), QColor(Qt::black)) << p.x() << ',' << p.y();
    for (const QPoint& p : {QPoint(1, 1), QPoint(right - 1, bottom - 1), QPoint(right / 2, bottom - 1)})
      EXPECT_EQ(focused.pixelColor(p), QColor(Qt::white)) << p.x() << ',' << p.y();
    // The picture inside stays as it was.
    EXPECT_EQ(focused.copy(2, 2, right - 3, bottom - 3), plain.copy(2, 2, right - 3, bottom - 3));
    // The changed pixels must outnumber one pass down and one across the button.
    int changed = 0;
    for (int y = 0; y <= bottom; ++y)
      for (int x = 0; x <= right; ++x) changed += focused.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GT(changed, focused.width() + focused.height()) << "the frame must stand out from the picture";
  }
}

TEST_F(Chrome, CloseDuringAnAlertLeavesThePanelOpen) {
  // While the alert holds, the close is counted as waiting and nothing is unloaded.
  host.alertInForce = true;
  panel.CloseB->click();
  EXPECT_EQ(host.closesWaiting, 1);
  EXPECT_EQ(host.unloaded, 0);
  host.alertInForce = false;
  panel.CloseB->click();
  EXPECT_EQ(host.unloaded, 1);
}

// ---------------------------------------------------------------------------
// Mercury dragging

struct DragCase {
  const char* what;
  bool celsius;
  const char* convertFirst;  // nullptr: nothing converted since start-up
  float y;
  Qt::MouseButton button;
  double pictureScale;  // the picture's size against its design size
  // `text1` and `text2` are the expected entry texts. The right-button case returns before reading
  // them.
  const char* text1;
  const char* text2;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }

class MercuryDrag : public Chrome {};
class Drags : public MercuryDrag, public testing::WithParamInterface<DragCase> {};

TEST_P(Drags, TheMouseHeightSetsBothValues) {
  const DragCase c = GetParam();
  // In these tests `Option2` switches the entry to Celsius, as the swapped indicators show.
  if (c.celsius) panel.Option2->click();
  if (c.convertFirst) convert(c.convertFirst);
  const float current = state.CurrentTemp;
  const QString text1Before = panel.Text1->text();
  const QString text2Before = panel.Text2->text();
  const int deselected = host.deselected;
  // `pictureAt` reads the current size, so after resizing the same user heights map to scaled
  // pixels.
  panel.PicTherm->resize((QSizeF(panel.PicTherm->size()) * c.pictureScale).toSize());

  const Qt::MouseButtons held = c.button;
  // The press is made at -0.9 so that the move to `c.y` is a real change.
  sendMouse(panel.PicTherm, QEvent::MouseButtonPress, pictureAt(-0.9), c.button, held);
  sendMouse(panel.PicTherm, QEvent::MouseMove, pictureAt(c.y), Qt::NoButton, held);
  sendMouse(panel.PicTherm, QEvent::MouseButtonRelease, pictureAt(c.y), c.button, Qt::NoButton);

  // Dragging changes the entry texts and `MercuryTop` but not `CurrentTemp`.
  EXPECT_EQ(state.CurrentTemp, current);
  EXPECT_FALSE(panel.Dragging);
  if (c.button != Qt::LeftButton) {
    EXPECT_EQ(panel.Text1->text(), text1Before);
    EXPECT_EQ(panel.Text2->text(), text2Before);
    EXPECT_EQ(host.deselected, deselected);
    return;
  }
  EXPECT_EQ(panel.Text1->text(), QString::fromLatin1(c.text1));
  EXPECT_EQ(panel.Text2->text(), QString::fromLatin1(c.text2));
  EXPECT_FLOAT_EQ(panel.MercuryTop, c.y);
  EXPECT_EQ(panel.leftpicindicator->text(),
            c.celsius ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F"));
  EXPECT_EQ(panel.rightpicindicator->text(),
            c.celsius ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"));
  EXPECT_EQ(host.deselected, deselected + 1);
  EXPECT_TRUE(messages.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Drags,
    testing::Values(DragCase{"start-up", false, nullptr, -0.25f, Qt::LeftButton, 1.0, "0.25", "-17.64"},
                    DragCase{"after 50 F", false, "50", -0.731f, Qt::LeftButton, 1.0, "73.10", "22.83"},
                    DragCase{"after -5 F", false, "-5", -0.5f, Qt::LeftButton, 1.0, "-5.00", "-20.56"},
                    // The decimal scale would give -0.50.
                    DragCase{"exactly -1 F", false, "-1", -0.5f, Qt::LeftButton, 1.0, "-5.00", "-20.56"},
                    DragCase{"after 20 C", true, "20", -0.5f, Qt::LeftButton, 1.0, "50.00", "122.00"},
                    DragCase{"picture twice as large", false, "50", -0.731f, Qt::LeftButton, 2.0, "73.10",
                             "22.83"},
                    DragCase{"right button", false, "50", -0.5f, Qt::RightButton, 1.0, "", ""}));

// In Fahrenheit, text that isn't a number is overwritten with the dragged value, and no message
// appears.
TEST_F(MercuryDrag, FahrenheitFollowsWhateverTheEntryHolds) {
  convert("50");
  panel.Text1->setText(QStringLiteral("abc"));
  sendMouse(panel.PicTherm, QEvent::MouseButtonPress, pictureAt(-0.5), Qt::LeftButton, Qt::LeftButton);
  sendMouse(panel.PicTherm, QEvent::MouseMove, pictureAt(-0.5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("50.00"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Three moves produce one message, because the first one ends the drag. The entry keeps "abc".
TEST_F(MercuryDrag, CelsiusWithoutANumberTellsOnceAndEndsTheDrag) {
  panel.Option2->click();
  convert("50");
  panel.Text1->setText(QStringLiteral("abc"));
  sendMouse(panel.PicTherm, QEvent::MouseButtonPress, pictureAt(-0.5), Qt::LeftButton, Qt::LeftButton);
  for (double y : {-0.5, -0.4, -0.3})
    sendMouse(panel.PicTherm, QEvent::MouseMove, pictureAt(y), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Data"));
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("Please enter a valid number for temperature. Place negative sign\r\n"
                           "only at beginning of number, and use only one decimal point."));
  EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Information);
  EXPECT_EQ(panel.EntryMessage, messages.shown[0].text);
  EXPECT_FALSE(panel.Dragging);
  EXPECT_EQ(panel.Text1->text(), QStringLiteral("abc"));
}

TEST_F(MercuryDrag, TheDragFollowsTheMouseOutsideThePictureUntilRelease) {
  showPanel();
  convert("50");
  QWindow* window = panel.windowHandle();
  const auto inPanel = [&](double y) { return panel.PicTherm->mapTo(&panel, pictureAt(y)).toPoint(); };
  QTest::mousePress(window, Qt::LeftButton, {}, inPanel(-0.5));
  EXPECT_TRUE(panel.Dragging);
  // Far to the left of the picture, over the entry controls: X does not count.
  QTest::mouseMove(window, QPoint(5, inPanel(-0.3).y()));
  // Positions are whole pixels, so -0.3 reads about 30, within 0.6.
  EXPECT_NEAR(panel.Text1->text().toDouble(), 30.0, 0.6);  // whole pixels: about 30
  const QString atThirty = panel.Text1->text();
  // Above the top of the scale, then outside the window: ignored.
  QTest::mouseMove(window, QPoint(150, inPanel(-1.05).y()));
  QTest::mouseMove(window, QPoint(400, -50));
  EXPECT_EQ(panel.Text1->text(), atThirty);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(400, -50));
  EXPECT_FALSE(panel.Dragging);
  // Dragging the mercury never moves the window.
  EXPECT_EQ(panel.pos(), QPoint(67, 133));  // the panel itself never moved
}

}  // namespace
