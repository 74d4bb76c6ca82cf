#include "platform/x11/x11_workspace.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>
#include <vector>

#include "platform/running_application.h"
#include "platform/subscription.h"
#include "platform/x11/x11_connection.h"
#include "x11_test_support.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillop {
namespace {

// A process that stands for an application until it is ended.
class StandIn {
  public:
    StandIn() {
        process_.start("sleep", {"120"});
        EXPECT_TRUE(process_.waitForStarted(5000));
    }
    ~StandIn() { end(); }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }
    void end() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }

  private:
    QProcess process_;
};

// The X server gives a client that has gone its window identifiers to the next one, so the
// window the window manager names active after an application restarts may carry the
// identifier of the one that quit. Here one window changes its process, as such a pair does.
class X11WorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::requireTestDesktop();
        connection = X11Connection::open();
        ASSERT_TRUE(connection);
        workspace = std::make_unique<X11Workspace>(*connection);
        observation = workspace->observeActivations(
            [this](const RunningApplication& app) { activated.push_back(app.processIdentifier); });
        display = XOpenDisplay(nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override {
        observation.reset();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // Names `window` active, held by process `pid`, as the window manager does.
    void activate(std::int32_t pid) {
        const unsigned long value = static_cast<unsigned long>(pid);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XChangeProperty(display, DefaultRootWindow(display),
                        XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
        XSync(display, False);
    }
    bool frontmostIs(std::int32_t pid) const {
        const auto frontmost = workspace->frontmostApplication();
        return frontmost && frontmost->processIdentifier == pid;
    }

    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<Subscription> observation;
    std::vector<std::int32_t> activated;
    Display* display = nullptr;
    Window window = 0;
};

TEST_F(X11WorkspaceTest, AWindowThatANewProcessHoldsMakesThatProcessFrontmost) {
    StandIn first, second;
    // The notifications are awaited first: a read of the workspace takes the events waiting on
    // the connection into Xlib's queue, where only a blocking event loop finds them.
    activate(first.pid());
    ASSERT_TRUE(test::waitUntil([&] { return activated == std::vector{first.pid()}; }));
    ASSERT_TRUE(frontmostIs(first.pid()));

    const std::int32_t quit = first.pid();
    first.end();
    activate(second.pid());
    EXPECT_TRUE(test::waitUntil([&] {
        return activated == std::vector{quit, second.pid()};
    })) << "the new process's activation is reported";
    EXPECT_TRUE(frontmostIs(second.pid()));
}

}  // namespace
}  // namespace quillop
