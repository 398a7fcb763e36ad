// The desktop program under a real Wayland compositor: weston's headless
// backend, one per case, the program in a child process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/FakeMainPanelHost.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/WindowChrome.h"
#include "app/MainPanel.h"
#include "reference/UsefulTemperaturesWindow.h"
#include "sensor/Ds1621Simulator.h"
#include "shared/ProgramState.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"

extern char** environ;

using namespace std::chrono_literals;

static void registerWaylandResources() { Q_INIT_RESOURCE(resources); }

namespace {

// Fixture that gives each case its own weston on a socket inside a fresh temporary runtime
// directory. SetUp skips the case when weston cannot be spawned or ends before it opens its
// socket, and TearDown ends whatever weston is still running.
class UnderWeston : public testing::Test {
 protected:
  void SetUp() override {
    // The XDG base directory rules want the runtime directory to be accessible only by its owner,
    // hence the mode 0700 right after this check.
    ASSERT_TRUE(runtime_.isValid());
    ::chmod(runtime_.path().toLocal8Bit().constData(), 0700);
    // The compositor gets this process's environment, less any inherited runtime directory or
    // display, plus this case's own runtime directory.
    const std::string runtime = "XDG_RUNTIME_DIR=" + runtime_.path().toStdString();
    std::vector<std::string> env;
    // Both prefixes, "XDG_RUNTIME_DIR=" and "WAYLAND_DISPLAY=", are 16 characters long, so one
    // length serves both comparisons.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
        env.emplace_back(*e);
    env.push_back(runtime);
    // The socket is created under the runtime directory with this name, which is how SetUp later
    // finds it. An idle time of 0 keeps weston's idle timeout from starting.
    std::vector<std::string> args{"weston", "--backend=headless-backend.so", "--socket=" + socket_,
                                  "--idle-time=0"};
    // The pointer arrays point into args and env, so those vectors must outlive the spawn call;
    // each array ends with the null entry that posix_spawnp requires.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // weston's output goes to /dev/null so that it stays out of the test report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH. Any non-zero result is taken to mean there is no weston to run,
    // and the case is skipped.
    const int rc = posix_spawnp(&weston_, "weston", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) GTEST_SKIP() << "weston is not installed";
    // Ready once its socket is there, or given up on once it has ended.
    const QString socketPath = QDir(runtime_.path()).filePath(QString::fromStdString(socket_));
    // Each poll reaps weston without blocking. A weston that has ended is thus noticed within the
    // 30 s wait, and the result of qWaitFor itself is not needed.
    int status = 0;
    bool ended = false;
    (void)QTest::qWaitFor(
        [&] {
          ended = ::waitpid(weston_, &status, WNOHANG) == weston_;
          return ended || QFileInfo::exists(socketPath);
        },
        30000);
    if (ended) {
      // The process has already been reaped here, so clearing the pid keeps TearDown from
      // signalling or waiting on it.
      weston_ = -1;
      GTEST_SKIP() << "weston could not start here";
    }
    // Reached when weston still runs but its socket never appeared: the case fails, and TearDown
    // still ends weston.
    ASSERT_TRUE(QFileInfo::exists(socketPath)) << "weston did not open its socket";
  }

  void TearDown() override {
    // A pid that is not positive means no weston is running that belongs to this case.
    if (weston_ <= 0) return;
    ::kill(weston_, SIGTERM);
    int status = 0;
    ::waitpid(weston_, &status, 0);
  }

  // Runs `work` in a child with an application on the compositor; its
  // findings (messages on standard error) make the case fail.
  void inChild(const std::function<int()>& work) {
    const std::string runtime = runtime_.path().toStdString();
    const std::string socket = socket_;
    // The variables set inside the child point Qt at this case's weston only in that process; the
    // application is created and destroyed there too.
    const int failures = child::run([&] {
      qputenv("XDG_RUNTIME_DIR", runtime.c_str());
      qputenv("WAYLAND_DISPLAY", socket.c_str());
      // The platform must be chosen before QApplication is constructed, since the platform plugin
      // is loaded then.
      qputenv("QT_QPA_PLATFORM", "wayland");
      // QApplication keeps references to argc and argv, so both live in the same scope as the
      // application.
      int argc = 1;
      char name[] = "ostrela-wayland-test";
      char* argv[] = {name, nullptr};
      QApplication application(argc, argv);
      registerWaylandResources();
      return work();
    });
    EXPECT_EQ(failures, 0) << "see the findings above";
  }

  QTemporaryDir runtime_;
  std::string socket_ = "ostrela-test";
  pid_t weston_ = -1;
};

// Records a finding instead of failing through gtest, because the check runs in the child: it
// prints the source line and the condition text to standard error and increments a local named
// failures, which must be declared in the enclosing scope.
#define FIND(condition)                                                    \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "line %d: not so: %s\n", __LINE__, #condition); \
      ++failures;                                                          \
    }                                                                      \
  } while (false)

TEST_F(UnderWeston, MinimisingWhileMonitoringKeepsThePanelInTheTaskBarWithTheReadingInItsTitle) {
  inChild([] {
    int failures = 0;
    QTemporaryDir dir;
    RecordingMessages messages;
    FakeClock clock;
    FakePlayer player;
    player.autoFinish = true;
    // The program, startup and sound directories all live in this case's temporary directory and
    // are created up front.
    AppPaths paths{dir.filePath("program"), dir.filePath("start"), dir.filePath("sounds")};
    for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
    Services services{
        messages, clock,
        paths,    [](int port) { return std::unique_ptr<ModemLines>(new Ds1621Simulator(port, 2ms)); },
        player,   player,
        nullptr,  2ms};
    OstrelaApp app(services);
    app.start();
    // Under Wayland, both platform queries are expected to say no.
    FIND(!OstrelaApp::platformHasTaskBarWindow());
    FIND(!MainPanel::platformReportsMinimise());
    MainPanel& panel = app.mainPanel();
    // With Check2 ticked and the label Lab, the title checked at the end of the case is expected
    // to read 0°F Lab.
    app.monitoringSettings().Check2->setChecked(true);
    app.monitoringSettings().TitleTxt->setText(QStringLiteral("Lab"));
    panel.show();
    FIND(QTest::qWaitForWindowExposed(&panel, 20000));
    app.showPresets();
    FIND(app.usefulTemperatures() && QTest::qWaitForWindowExposed(app.usefulTemperatures(), 20000));

    // The minimise is requested here; its effects are only checked once the probe window below has
    // been exposed.
    panel.Min->click();
    // Everything the compositor answers to the minimise comes before it
    // shows a window mapped after it.
    QWidget probe;
    probe.resize(40, 40);
    probe.show();
    FIND(QTest::qWaitForWindowExposed(&probe, 20000));
    // Delivers anything still queued from the compositor before the state is read.
    QCoreApplication::processEvents();
    FIND(app.state.TaskBarMode == 1);
    FIND(!app.taskBarLoaded());
    FIND(panel.windowTitle() == QStringLiteral("0\u00B0F Lab"));
    FIND(app.usefulTemperatures() && !app.usefulTemperatures()->isVisible());
    return failures;
  });
}

// A Wayland compositor always composites: the outline is painted on a
// translucent window, its corners left transparent, and the mask (there the
// input region) keeps clicks beside it off the panel.
TEST_F(UnderWeston, ThePanelIsTranslucentBesideItsOutline) {
  inChild([] {
    int failures = 0;
    FIND(WindowChrome::platformComposites());
    ProgramState state;
    RecordingMessages messages;
    FakeMainPanelHost host;
    MainPanel panel(state, messages, host);
    panel.load();
    panel.show();
    FIND(QTest::qWaitForWindowExposed(&panel, 20000));
    FIND(panel.testAttribute(Qt::WA_TranslucentBackground));
    FIND(!panel.mask().contains(QPoint(0, 0)));
    // The grab is converted to ARGB32 so that the alpha channel can be read. Pixel (0, 0) lies in
    // the transparent corner, and (100, 200) lies inside the outline.
    const QImage face = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    FIND(face.pixelColor(0, 0).alpha() == 0);
    FIND(face.pixelColor(100, 200).alpha() == 255);
    return failures;
  });
}

}  // namespace
