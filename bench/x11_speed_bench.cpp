// Speed on the test desktop (run it under scripts/test-desktop): the trigger typed in a GTK text
// view until Quillop's picker is mapped and painted with its results, one more query character
// until it is painted again, and the same for GTK's own emoji chooser opened in the same view
// (its "insert-emoji" key binding, Ctrl+.) as the reference.
//
// "Painted" is read off the screen: the pixels of the band below the text line are polled
// through shared memory (about half a millisecond a picture) from the moment the key is sent; the
// time is that of the last change before the band stays the same for a while, that is when the
// screen first shows what it goes on showing. "Mapped" is the first MapNotify on the root window
// after the key.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "x11probe/text_app_state.h"
#include "x11probe/window_manager.h"
#include "x11probe/window_probe.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int repetitions = 20;
// How long the band must stay unchanged for a picture to count as the final one.
constexpr auto quiet = 400ms;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "x11_speed_bench: %s\n", what.c_str());
    std::exit(1);
}

// Polls `done` every millisecond for at most `timeout`.
bool waitFor(const std::function<bool()>& done, Clock::duration timeout = 30s) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A child process with its own environment additions; stopped when destroyed.
class Child {
  public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::filesystem::path& output) {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view entry(*variable);
            if (entry.starts_with("QT_QPA_PLATFORM=")) continue;
            variables.emplace_back(entry);
        }
        variables.insert(variables.end(), environment.begin(), environment.end());
        std::vector<char*> argv, envp;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const auto& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            fail("cannot start " + arguments[0]);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = 0;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace x11probe = quillop::x11probe;

// An image of the root window's depth in a shared memory segment, read with XShmGetImage.
class SharedImage {
  public:
    SharedImage(Display* display, unsigned width, unsigned height) : display_(display) {
        if (!XShmQueryExtension(display)) fail("the X server has no MIT-SHM");
        Screen* screen = DefaultScreenOfDisplay(display);
        image_ = XShmCreateImage(display, DefaultVisualOfScreen(screen),
                                 static_cast<unsigned>(DefaultDepthOfScreen(screen)), ZPixmap,
                                 nullptr, &segment_, width, height);
        if (!image_) fail("XShmCreateImage failed");
        segment_.shmid = shmget(IPC_PRIVATE, bytes(), IPC_CREAT | 0600);
        if (segment_.shmid < 0) fail("shmget failed");
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        // Removed now, freed once both sides have let go of it, also if the benchmark dies.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (segment_.shmaddr == reinterpret_cast<char*>(-1)) fail("shmat failed");
        segment_.readOnly = False;
        if (!XShmAttach(display, &segment_)) fail("XShmAttach failed");
        XSync(display, False);
    }
    ~SharedImage() {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        XDestroyImage(image_);
        shmdt(segment_.shmaddr);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    unsigned width() const { return static_cast<unsigned>(image_->width); }
    unsigned height() const { return static_cast<unsigned>(image_->height); }

    std::string_view read(Window window, int x, int y) {
        if (!XShmGetImage(display_, window, image_, x, y, AllPlanes)) fail("XShmGetImage failed");
        return {image_->data, bytes()};
    }

  private:
    std::size_t bytes() const {
        return static_cast<std::size_t>(image_->bytes_per_line) *
               static_cast<std::size_t>(image_->height);
    }

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

class Desktop {
  public:
    Desktop() : display_(XOpenDisplay(nullptr)) {
        if (!display_) fail("no X display");
        // Windows come and go while they are looked at; a request about one gone is no fault.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
    }
    ~Desktop() {
        shared_.reset();
        XCloseDisplay(display_);
    }

    Display* display() const { return display_; }

    long pidOf(Window window) const { return x11probe::windowPid(display_, window); }
    Window activeWindow() const { return x11probe::activeWindow(display_); }
    // The mapped client windows of `pid` (a window manager's frame holds the client).
    std::vector<x11probe::ScreenWindow> windowsOf(long pid) const {
        return x11probe::windowsOfProcess(display_, pid, 2, x11probe::trayIconWidth);
    }
    long focusedPid() const { return x11probe::focusedPid(display_); }
    void activate(Window window) { x11probe::requestActivation(display_, window); }

    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False,
                          CurrentTime);
        XSync(display_, False);
    }
    void tap(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }
    void chord(KeySym modifier, KeySym symbol) {
        key(modifier, true);
        tap(symbol);
        key(modifier, false);
    }

    // A hash of the pixels of `band`. Read through shared memory: a plain XGetImage of the band
    // takes about 15 ms, which would be the resolution of every figure, and holds the X server
    // (and the programs measured) that long.
    std::size_t picture(const XRectangle& band) {
        if (!shared_ || shared_->width() != band.width || shared_->height() != band.height)
            shared_ = std::make_unique<SharedImage>(display_, band.width, band.height);
        return std::hash<std::string_view>{}(shared_->read(root_, band.x, band.y));
    }

    // Whether a window was mapped since the last call.
    bool mappedSinceLastAsked() {
        bool mapped = false;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            mapped = mapped || event.type == MapNotify;
        }
        return mapped;
    }

  private:
    Display* display_;
    Window root_;
    std::unique_ptr<SharedImage> shared_;
};

struct Timing {
    // When the picker's program had read the caret: its diagnostic lines were written.
    std::optional<double> caretRead;
    std::optional<double> mapped;
    double firstChange = 0;
    double painted = 0;
    bool refused = false;
};

// Sends `press` and follows the band until its picture stays the same for `quiet`.
Timing follow(Desktop& desktop, const XRectangle& band, const char* what,
              const std::function<void()>& press, const std::function<bool()>& caretRead = nullptr,
              const std::function<bool()>& refused = nullptr) {
    desktop.mappedSinceLastAsked();
    std::size_t last = desktop.picture(band);
    const auto start = Clock::now();
    press();
    Timing timing;
    auto changed = start;
    bool anyChange = false;
    while (true) {
        const auto now = Clock::now();
        if (caretRead && !timing.caretRead && caretRead()) {
            timing.caretRead = milliseconds(now - start);
        }
        if (!timing.mapped && desktop.mappedSinceLastAsked())
            timing.mapped = milliseconds(now - start);
        const std::size_t picture = desktop.picture(band);
        if (picture != last) {
            if (!anyChange) timing.firstChange = milliseconds(now - start);
            anyChange = true;
            last = picture;
            changed = now;
        }
        if (anyChange && now - changed > quiet) break;
        if (!anyChange && refused && refused()) {
            timing.refused = true;
            return timing;
        }
        if (now - start > 20s) fail(std::string("the screen did not change after ") + what);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    timing.painted = milliseconds(changed - start);
    return timing;
}

struct Figures {
    std::vector<Timing> open, key;
    // Triggers after which Quillop opened no picker (it prints why, for example "No frontmost
    // window found." when the application did not answer within the messaging time-out).
    int refused = 0;
};

void print(const char* what, const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("%-52s median %7.1f ms  max %7.1f ms  (%zu runs)\n", what, median, sorted.back(),
                n);
}

template <typename Pick>
std::vector<double> column(const std::vector<Timing>& timings, Pick pick) {
    std::vector<double> values;
    for (const auto& timing : timings) {
        if (const auto value = pick(timing)) values.push_back(*value);
    }
    return values;
}

void report(const char* name, const Figures& figures) {
    const auto caretRead = column(figures.open, [](const Timing& t) { return t.caretRead; });
    if (!caretRead.empty()) {
        print((std::string(name) + ": open, caret read (its output)").c_str(), caretRead);
    }
    const auto mapped = column(figures.open, [](const Timing& t) { return t.mapped; });
    if (!mapped.empty()) print((std::string(name) + ": open, window mapped").c_str(), mapped);
    print((std::string(name) + ": open, first change on screen").c_str(),
          column(figures.open, [](const Timing& t) { return std::optional(t.firstChange); }));
    print((std::string(name) + ": open, painted").c_str(),
          column(figures.open, [](const Timing& t) { return std::optional(t.painted); }));
    print((std::string(name) + ": one query key, repainted").c_str(),
          column(figures.key, [](const Timing& t) { return std::optional(t.painted); }));
}

class TextView {
  public:
    TextView(const std::filesystem::path& home, Desktop& desktop)
        : state_(home / "gtk-text.state"),
          process_({"/usr/bin/python3", QUILLOP_GTK_TEXT_VIEW, state_.string()},
                   {"GTK_A11Y=atspi", "XDG_CONFIG_HOME=" + (home / "gtk-config").string()},
                   home / "gtk-text.log"),
          desktop_(desktop) {
        if (!waitFor([&] {
                return std::filesystem::exists(state_) &&
                       desktop.pidOf(desktop.activeWindow()) == process_.pid();
            })) {
            fail("the GTK text view did not become active");
        }
        window_ = desktop.activeWindow();
    }
    pid_t pid() const { return process_.pid(); }
    Window window() const { return window_; }
    std::string text() const { return x11probe::readTextAppState(state_).text; }
    void waitForText(const std::string& expected) const {
        if (!waitFor([&] { return text() == expected; })) {
            fail("the text view shows \"" + text() + "\", not \"" + expected + "\"");
        }
    }
    void clear() {
        desktop_.chord(XK_Control_L, XK_a);
        desktop_.tap(XK_BackSpace);
        waitForText("");
    }

  private:
    std::filesystem::path state_;
    Child process_;
    Desktop& desktop_;
    Window window_ = 0;
};

// The band below the first text line of the view, where both pickers open, down to the
// screen's bottom.
XRectangle bandBelowTextLine(Desktop& desktop, Window window) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(desktop.display(), window, DefaultRootWindow(desktop.display()), 0, 0, &x,
                          &y, &child);
    Screen* screen = DefaultScreenOfDisplay(desktop.display());
    const int top = y + 30;
    const int left = std::max(0, x - 200);
    const int right = std::min(WidthOfScreen(screen), x + 840);
    return XRectangle{static_cast<short>(left), static_cast<short>(top),
                      static_cast<unsigned short>(right - left),
                      static_cast<unsigned short>(std::min(HeightOfScreen(screen) - top, 480))};
}

// Waits until the band has not changed for `quiet`: a closing picker may fade out.
void waitForQuiet(Desktop& desktop, const XRectangle& band) {
    std::size_t last = desktop.picture(band);
    auto changed = Clock::now();
    const bool settled = waitFor(
        [&] {
            const std::size_t picture = desktop.picture(band);
            if (picture != last) {
                last = picture;
                changed = Clock::now();
            }
            return Clock::now() - changed > quiet;
        },
        10s);
    if (!settled) fail("the screen below the text line does not come to rest");
}

// One opening and one query key of Quillop's picker; the text view ends empty and the picker
// closed.
void measureQuillop(Desktop& desktop, TextView& view, const XRectangle& band,
                    const std::filesystem::path& output, Figures* figures) {
    desktop.tap(XK_backslash);
    view.waitForText("\\");
    // The last of the diagnostic lines an activation prints once it has read the caret.
    const std::size_t before = readFile(output).size();
    const auto caretRead = [&] {
        return readFile(output).find("nextCharacterBounds:", before) != std::string::npos;
    };
    const auto refused = [&] {
        const std::string text = readFile(output);
        const auto matched = text.find("Matched trigger key", before);
        return matched != std::string::npos &&
               (text.find("found.", matched) != std::string::npos ||
                text.find("Unable to calculate bounds.", matched) != std::string::npos);
    };
    const Timing open = follow(
        desktop, band, "the trigger", [&] { desktop.tap(XK_t); }, caretRead, refused);
    if (open.refused) {
        if (figures) ++figures->refused;
        view.clear();
        waitForQuiet(desktop, band);
        return;
    }
    const Timing key = follow(desktop, band, "a query key", [&] { desktop.tap(XK_h); });
    if (figures) {
        figures->open.push_back(open);
        figures->key.push_back(key);
    }
    desktop.tap(XK_Escape);
    view.clear();
    waitForQuiet(desktop, band);
}

// The same with GTK's emoji chooser; its query key goes to the chooser's search entry.
void measureGtk(Desktop& desktop, const XRectangle& band, Figures* figures) {
    const Timing open =
        follow(desktop, band, "Ctrl+.", [&] { desktop.chord(XK_Control_L, XK_period); });
    const Timing key = follow(desktop, band, "a key in GTK's chooser", [&] { desktop.tap(XK_t); });
    if (figures) {
        figures->open.push_back(open);
        figures->key.push_back(key);
    }
    desktop.tap(XK_Escape);
    waitForQuiet(desktop, band);
}

}  // namespace

// An argument names another build of quillop to measure.
int main(int argc, char** argv) {
    const std::string executable = argc > 1 ? argv[1] : QUILLOP_EXECUTABLE;
    if (!std::getenv("QUILLOP_TEST_DESKTOP"))
        fail("run it on the test desktop: scripts/test-desktop");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillop-x11-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("no temporary directory");
    const std::filesystem::path home = pattern;
    // A caret that blinks would change the band on its own.
    std::filesystem::create_directories(home / "gtk-config/gtk-3.0");
    std::ofstream(home / "gtk-config/gtk-3.0/settings.ini")
        << "[Settings]\ngtk-cursor-blink = false\n";
    std::filesystem::create_directories(home / "config");
    // The test desktop has no network: an automatic update check that fails to find its host at
    // start disturbs the focus the figures follow.
    std::ofstream(home / "config/com.quillop.Quillop.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>check-for-updates-automatically</key><false/></dict></plist>\n";

    Desktop desktop;
    {
        TextView view(home, desktop);
        Child quillop({executable},
                      {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string()},
                      home / "quillop.log");
        // Set up ends with the accessibility enabler's line; the settings window opens at
        // every start. Then the user goes back to typing.
        if (!waitFor(
                [&] {
                    return readFile(home / "quillop.log").find("AXEnablerService: ") !=
                               std::string::npos &&
                           !desktop.windowsOf(quillop.pid()).empty();
                },
                30s)) {
            fail("quillop did not start");
        }
        // The settings window takes the focus when it opens; the user then goes back.
        if (!waitFor([&] { return desktop.pidOf(desktop.activeWindow()) == quillop.pid(); })) {
            fail("the settings window did not open");
        }
        desktop.activate(view.window());
        if (!waitFor([&] {
                return desktop.activeWindow() == view.window() &&
                       desktop.focusedPid() == view.pid();
            })) {
            fail("the text view did not become active again");
        }
        const XRectangle band = bandBelowTextLine(desktop, view.window());
        waitForQuiet(desktop, band);

        Figures cold;
        while (cold.open.empty() && cold.refused < repetitions) {
            measureQuillop(desktop, view, band, home / "quillop.log", &cold);
        }
        if (cold.open.empty()) fail("quillop opened no picker");
        Figures quillopFigures;
        while (quillopFigures.open.size() < repetitions && quillopFigures.refused < repetitions) {
            measureQuillop(desktop, view, band, home / "quillop.log", &quillopFigures);
        }

        Figures gtkCold;
        measureGtk(desktop, band, &gtkCold);
        Figures gtkFigures;
        for (int i = 0; i < repetitions; ++i) measureGtk(desktop, band, &gtkFigures);

        std::printf("first opening after start: Quillop painted %.1f ms, GTK's chooser %.1f ms\n",
                    cold.open[0].painted, gtkCold.open[0].painted);
        report("Quillop", quillopFigures);
        if (cold.refused + quillopFigures.refused > 0) {
            std::printf("Quillop: triggers that opened no picker (not counted): %d\n",
                        cold.refused + quillopFigures.refused);
        }
        report("GTK emoji chooser", gtkFigures);
    }
    std::filesystem::remove_all(home);
    return 0;
}
