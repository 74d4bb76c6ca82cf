// Replays a session of a user's steps on the test desktop's X server (scripts/test-desktop)
// with the real quillop and a GTK editor, and writes pictures of the whole X screen with an
// index.html beside them.

#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "demo_arguments.h"
#include "session_script.h"
#include "x11_session_runner.h"

namespace fs = std::filesystem;
using namespace quillop;

namespace {

// Exit status 2 marks a command line, file or display problem, apart from a failed session's 1.
int usage() {
    std::cerr << "usage: quillop-x11-demo --quillop PROGRAM [--session FILE] [FOLDER]\n"
                 "Replays FILE (default: the tour session) on the X display with PROGRAM and\n"
                 "writes its pictures and index.html into FOLDER (default: demo-output/x11/NAME,\n"
                 "NAME being the session file's name).\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = demo::parseDemoArguments(argc, argv);
    // Both a command line that does not parse and one without --quillop get the usage text.
    if (!arguments || !arguments->quillop) return usage();
    const std::string name = arguments->name();
    // Made absolute so the path printed in the summary is a full one whatever the working folder.
    const fs::path outputDirectory =
        fs::absolute(arguments->folder.value_or(fs::path("demo-output") / "x11" / name));

    const auto text = demo::readSessionFile(arguments->sessionFile);
    if (!text) {
        std::cerr << "quillop-x11-demo: cannot read " << arguments->sessionFile.string() << "\n";
        return 2;
    }
    // Checked after the session file, so an unreadable file is reported first; without DISPLAY the
    // xcb platform could not connect.
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::cerr << "quillop-x11-demo: no X display; run it under scripts/test-desktop\n";
        return 2;
    }
    // Set before QGuiApplication is built, which reads it then, so this program's screen grabs and
    // clipboard come from the same X server as the runner's XTest input.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);

    std::cout << "Quillop demo: session " << name << " on the X11 test desktop\n";
    int status = 0;
    int passed = 0;
    int skipped = 0;
    {
        demo::X11SessionRunner runner("Quillop session on X11: " + name, outputDirectory,
                                      {*arguments->quillop, QUILLOP_GTK_TEXT_VIEW}, std::cout);
        // Script errors, like a failed step, give 1; run() prints them itself.
        status = runner.run(demo::parseScript(*text));
        passed = runner.stepsPassed();
        skipped = runner.stepsSkipped();
    }
    std::cout << "\n"
              << passed << " steps passed, " << skipped << " skipped"
              << (status ? ", then one failed" : "") << "; pictures and index.html in "
              << outputDirectory.string() << "\n";
    // 0 when every step passed or was skipped, 1 after a script error or a failed step.
    return status;
}
