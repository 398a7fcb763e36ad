// The main panel's chrome on a real X server, with and without a window
// manager. Each case runs the real widgets in a child process of its own
// (the parent starts no application), so that every case meets a fresh
// window system.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindowStateChangeEvent>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "XSession.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/WindowChrome.h"
#include "app/TaskBarWindow.h"
#include "app/MainPanel.h"
#include "sensor/Ds1621Simulator.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"

using namespace std::chrono_literals;

static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace {

// A bound for each wait on the window system: long, since the machine is busy.
constexpr int patience = 20000;

// What a child finds wrong; its exit code is the number of findings.
struct Findings {
  int count = 0;
  void check(bool ok, const char* what, int line) {
    if (ok) return;
    std::fprintf(stderr, "line %d: not so: %s\n", line, what);
    ++count;
  }
};
#define CHECK_THAT(findings, condition) (findings).check((condition), #condition, __LINE__)

// The program's windows as the real program has them, with fakes only for
// sound, clock and messages.
struct ProgramUnderTest {
  ProgramUnderTest() {
    player.autoFinish = true;
    AppPaths paths{dir.filePath("program"), dir.filePath("start"), dir.filePath("sounds")};
    for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
    Services services{
        messages, clock,
        paths,    [](int port) { return std::unique_ptr<ModemLines>(new Ds1621Simulator(port, 2ms)); },
        player,   player,
        nullptr,  2ms};
    app = std::make_unique<OstrelaApp>(services);
    app->start();
  }

  QTemporaryDir dir;
  RecordingMessages messages;
  FakeClock clock;
  FakePlayer player;
  std::unique_ptr<OstrelaApp> app;
};

// The window's ICCCM state as the window manager keeps it: "Normal",
// "Iconic", "Withdrawn", or "" when it has set none.
std::string wmState(const QWidget& window) {
  std::string out;
  runX11Tool(qEnvironmentVariable("DISPLAY").toStdString(),
             {"xprop", "-id", std::to_string(window.winId()), "WM_STATE"}, &out);
  const std::string key = "window state: ";
  const auto at = out.find(key);
  if (at == std::string::npos) return {};
  const auto end = out.find('\n', at);
  return out.substr(at + key.size(), end - at - key.size());
}

// Where the X server has the window's top left corner on the screen.
QPoint onScreen(const QWidget& window) {
  std::string out;
  runX11Tool(qEnvironmentVariable("DISPLAY").toStdString(),
             {"xwininfo", "-id", std::to_string(window.winId())}, &out);
  auto field = [&out](const std::string& key) {
    const auto at = out.find(key);
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
  };
  return {field("Absolute upper-left X:"), field("Absolute upper-left Y:")};
}

int xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runX11Tool(qEnvironmentVariable("DISPLAY").toStdString(), command);
}

// Counts the times a window comes back from minimised.
class RestoreCounter final : public QObject {
 public:
  explicit RestoreCounter(QWidget& window) { window.installEventFilter(this); }
  int restores = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      const auto* change = static_cast<QWindowStateChangeEvent*>(event);
      if ((change->oldState() & Qt::WindowMinimized) && !static_cast<QWidget*>(watched)->isMinimized())
        ++restores;
    }
    return false;
  }
};

class UnderX11 : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!x.start()) GTEST_SKIP() << "no X server for these cases: " << x.error();
    if (windowManager()) {
      ASSERT_TRUE(x.startWindowManager()) << x.error();
    }
  }

  bool windowManager() const { return GetParam(); }

  // Runs `work` in a child process with an application on the X server; what
  // it found wrong is reported on standard error.
  void inChild(const std::function<void(Findings&)>& work) {
    const std::string display = x.display();
    const int findings = child::run([&] {
      qputenv("DISPLAY", display.c_str());
      qputenv("QT_QPA_PLATFORM", "xcb");
      int argc = 1;
      char name[] = "ostrela-x11-test";
      char* argv[] = {name, nullptr};
      QApplication application(argc, argv);
      registerResources();
      Findings f;
      work(f);
      return f.count;
    });
    EXPECT_EQ(findings, 0) << "see the findings above";
  }

  XSession x;
};

TEST_P(UnderX11, MinimisingStaysMinimisedUntilTheUserRestores) {
  const bool managed = windowManager();
  inChild([managed](Findings& f) {
    ProgramUnderTest program;
    OstrelaApp& app = *program.app;
    MainPanel& panel = app.mainPanel();
    app.monitoringSettings().Check2->setChecked(true);  // local monitoring on
    panel.Text1->setText(QStringLiteral("23.50"));
    panel.show();
    CHECK_THAT(f, QTest::qWaitForWindowExposed(&panel, patience));
    RestoreCounter panelRestores(panel);

    // The first minimise of a run, then a later one: both stay minimised.
    for (int round = 1; round <= 2; ++round) {
      panel.Min->click();
      CHECK_THAT(f, app.taskBarLoaded());
      if (!app.taskBarLoaded()) return;
      TaskBarWindow& bar = app.taskBar();
      RestoreCounter barRestores(bar);
      if (managed) {
        // Both windows iconic as the window manager has them, and the
        // panel gone from the screen as this program sees it.
        CHECK_THAT(f, QTest::qWaitFor(
                          [&] {
                            return bar.settledInTaskBar() && wmState(bar) == "Iconic" &&
                                   wmState(panel) == "Iconic" && !panel.windowHandle()->isExposed();
                          },
                          patience));
      } else {
        CHECK_THAT(f, QTest::qWaitFor([&] { return bar.windowHandle() && bar.windowHandle()->isVisible(); },
                                      patience));
      }
      // One more round trip to the server for whatever it still had to say.
      wmState(bar);
      QCoreApplication::processEvents();
      CHECK_THAT(f, panelRestores.restores == round - 1);
      CHECK_THAT(f, panel.isMinimized());
      CHECK_THAT(f, app.state.TaskBarMode == 1);
      CHECK_THAT(f, bar.isVisible());

      // The user restores it from its task-bar entry.
      if (managed)
        CHECK_THAT(f, xdotool({"windowactivate", std::to_string(bar.winId())}) == 0);
      else
        bar.setWindowState(Qt::WindowNoState);
      CHECK_THAT(f, QTest::qWaitFor([&] { return !panel.isMinimized() && !bar.isVisible(); }, patience));
      CHECK_THAT(f, panelRestores.restores == round);
      CHECK_THAT(f, app.state.TaskBarMode == 0);
      // Back on the screen: what the manager said on the way has arrived.
      CHECK_THAT(f, QTest::qWaitForWindowExposed(&panel, patience));
      if (managed) CHECK_THAT(f, wmState(panel) == "Normal");
    }
  });
}

// Records the last spot where the pointer moved over a window (with or
// without a button down) and the presses, as the window system reported them.
class PointerWatch final : public QObject {
 public:
  explicit PointerWatch(QWindow& window) { window.installEventFilter(this); }
  QPoint last{-1, -1};
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove)
      last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    return false;
  }
};

int pointerTo(const QPoint& p) {
  return xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
}

TEST_P(UnderX11, DraggingTheBackgroundMovesThePanelWithEachButtonAndStopsOnRelease) {
  const bool managed = windowManager();
  inChild([managed](Findings& f) {
    ProgramUnderTest program;
    MainPanel& panel = program.app->mainPanel();
    panel.show();
    CHECK_THAT(f, QTest::qWaitForWindowExposed(&panel, patience));
    if (managed) CHECK_THAT(f, QTest::qWaitFor([&] { return wmState(panel) == "Normal"; }, patience));
    PointerWatch pointer(*panel.windowHandle());
    const QPoint background(8, 110);
    CHECK_THAT(f, panel.childAt(background) == nullptr);

    for (int button : {1, 2, 3}) {  // left (the manager's move where there is one), middle, right
      const QPoint start = onScreen(panel);
      CHECK_THAT(f, start == panel.pos());
      const QPoint grab = panel.mapToGlobal(background);
      CHECK_THAT(f, pointerTo(grab) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return pointer.last == grab; }, patience));
      const int presses = pointer.presses;
      CHECK_THAT(f, xdotool({"mousedown", std::to_string(button)}) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return pointer.presses > presses; }, patience));

      // The panel follows the pointer on the screen. A manager's move starts
      // when it has the request, so the pointer moves on until it is there.
      const QPoint shift(40, 30);
      bool followed = false;
      for (int attempt = 0; attempt < 20 && !followed; ++attempt) {
        pointerTo(grab + shift - QPoint(1 + attempt % 2, 0));
        pointerTo(grab + shift);
        followed = QTest::qWaitFor([&] { return onScreen(panel) == start + shift; }, 1000);
      }
      if (!followed) std::fprintf(stderr, "button %d: the panel did not follow\n", button);
      CHECK_THAT(f, followed);
      CHECK_THAT(f, xdotool({"mouseup", std::to_string(button)}) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return panel.pos() == start + shift; }, patience));

      // Released: a plain move of the pointer over the panel reaches the
      // panel as a move and leaves it where it is.
      const QPoint after = grab + shift + QPoint(15, 10);
      CHECK_THAT(f, pointerTo(after) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return pointer.last == after || onScreen(panel) != start + shift; },
                                    patience));
      if (onScreen(panel) != start + shift) std::fprintf(stderr, "button %d: still following\n", button);
      CHECK_THAT(f, onScreen(panel) == start + shift);
      CHECK_THAT(f, !panel.chrome().followingMouse());
    }
  });
}

TEST_P(UnderX11, AShortClickOnTheBackgroundNeverLeavesThePanelFollowingThePointer) {
  const bool managed = windowManager();
  inChild([managed](Findings& f) {
    ProgramUnderTest program;
    MainPanel& panel = program.app->mainPanel();
    panel.show();
    CHECK_THAT(f, QTest::qWaitForWindowExposed(&panel, patience));
    if (managed) CHECK_THAT(f, QTest::qWaitFor([&] { return wmState(panel) == "Normal"; }, patience));
    PointerWatch pointer(*panel.windowHandle());
    const QPoint background(8, 110);
    CHECK_THAT(f, panel.childAt(background) == nullptr);
    const QPoint start = onScreen(panel);
    const QPoint grab = panel.mapToGlobal(background);

    for (int click = 0; click < 5; ++click) {
      CHECK_THAT(f, pointerTo(grab) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return pointer.last == grab; }, patience));
      const int presses = pointer.presses;
      // Press and release 1 ms apart, as a quick tap on a touchpad gives.
      CHECK_THAT(f, xdotool({"mousedown", "1", "sleep", "0.001", "mouseup", "1"}) == 0);
      CHECK_THAT(f, QTest::qWaitFor([&] { return pointer.presses > presses; }, patience));

      // The pointer moving on reaches the panel as a plain move, and the
      // panel stays where it was.
      const QPoint away = grab + QPoint(40 + click, 30);
      CHECK_THAT(f, pointerTo(away) == 0);
      CHECK_THAT(f,
                 QTest::qWaitFor([&] { return pointer.last == away || onScreen(panel) != start; }, patience));
      if (onScreen(panel) != start) std::fprintf(stderr, "click %d: the panel followed the pointer\n", click);
      CHECK_THAT(f, onScreen(panel) == start);
      CHECK_THAT(f, !panel.chrome().followingMouse());
    }
  });
}

// Takes the selection a compositing manager owns on screen 0, as one does
// while it runs; let go when the connection closes.
class CompositorSelection {
 public:
  explicit CompositorSelection(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t owner = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    if (!atom) return;
    xcb_set_selection_owner(connection_, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_get_input_focus_reply_t* sync =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    owned_ = sync != nullptr;
    std::free(sync);
  }
  ~CompositorSelection() { xcb_disconnect(connection_); }
  bool owned() const { return owned_; }

 private:
  xcb_connection_t* connection_;
  bool owned_ = false;
};

// Where a compositing manager runs the panel is a translucent (32-bit)
// window with smooth corners left transparent; without one the mask cuts
// the corners and the screen shows what lies behind.
TEST_P(UnderX11, TheOutlineIsPaintedOnATranslucentWindowOnlyWhileACompositorRuns) {
  const std::string display = x.display();
  for (bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositing manager" : "none");
    std::unique_ptr<CompositorSelection> selection;
    if (compositor) {
      selection = std::make_unique<CompositorSelection>(display);
      ASSERT_TRUE(selection->owned());
    }
    inChild([compositor](Findings& f) {
      CHECK_THAT(f, WindowChrome::platformComposites() == compositor);
      ProgramUnderTest program;
      MainPanel& panel = program.app->mainPanel();
      panel.show();
      CHECK_THAT(f, QTest::qWaitForWindowExposed(&panel, patience));
      CHECK_THAT(f, panel.chrome().compositing() == compositor);
      CHECK_THAT(f, panel.testAttribute(Qt::WA_TranslucentBackground) == compositor);
      std::string info;
      runX11Tool(qEnvironmentVariable("DISPLAY").toStdString(),
                 {"xwininfo", "-id", std::to_string(panel.winId())}, &info);
      CHECK_THAT(f, (info.find("Depth: 32") != std::string::npos) == compositor);
      // Input reaches only the panel either way.
      CHECK_THAT(f, !panel.mask().contains(QPoint(0, 0)));

      const QImage window =
          panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
      QDir().mkpath(QStringLiteral("screenshots"));
      window.save(QStringLiteral("screenshots/x11-panel-%1.png").arg(compositor ? "composited" : "masked"));
      if (compositor) {
        CHECK_THAT(f, window.hasAlphaChannel());
        CHECK_THAT(f, window.pixelColor(0, 0).alpha() == 0);
        CHECK_THAT(f, window.pixelColor(100, 200).alpha() == 255);
      } else {
        // The screen at the panel's cut corner shows the root window's black.
        const QPoint corner = panel.mapToGlobal(QPoint(0, 0));
        const QImage screen = panel.screen()->grabWindow(0, corner.x(), corner.y(), 2, 2).toImage();
        CHECK_THAT(f, screen.pixelColor(0, 0) == QColor(Qt::black));
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, UnderX11, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });

}  // namespace
