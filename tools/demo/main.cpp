// Replays a session of a user's steps through Quillop on the simulated desktop and writes
// pictures of the whole screen with an index.html beside them.

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <string>

#include "demo_arguments.h"
#include "session_runner.h"
#include "session_script.h"

namespace fs = std::filesystem;
using namespace quillop;

namespace {

QtMessageHandler previousHandler = nullptr;

// Without a desktop session Qt notes that it picked a runtime directory itself.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (message.contains("XDG_RUNTIME_DIR")) return;
    previousHandler(type, context, message);
}

int usage() {
    std::cerr << "usage: quillop-demo [--session FILE] [FOLDER]\n"
                 "Replays FILE (default: the tour session) and writes its pictures and\n"
                 "index.html into FOLDER (default: demo-output/NAME, NAME being the\n"
                 "session file's name).\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = demo::parseDemoArguments(argc, argv);
    if (!arguments || arguments->quillop) return usage();
    const std::string name = arguments->name();
    // Each session has a folder of its own, so that replaying several keeps all their pictures.
    const fs::path outputDirectory =
        fs::absolute(arguments->folder.value_or(fs::path("demo-output") / name));

    const auto text = demo::readSessionFile(arguments->sessionFile);
    if (!text) {
        std::cerr << "quillop-demo: cannot read " << arguments->sessionFile.string() << "\n";
        return 2;
    }

    previousHandler = qInstallMessageHandler(quietOffscreenWarnings);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    if (!mainBundle) {
        std::cerr << "quillop-demo: the application bundle " << QUILLOP_BUNDLE_DIR
                  << " is missing\n";
        return 2;
    }
    std::cout << "Quillop demo: session " << name << " on the simulated desktop\n";
    int status = 0;
    int passed = 0;
    {
        demo::SessionRunner runner("Quillop session: " + name, outputDirectory, *mainBundle,
                                   std::cout);
        status = runner.run(demo::parseScript(*text));
        passed = runner.stepsPassed();
    }
    std::cout << "\n"
              << passed << " steps passed" << (status ? ", then one failed" : "")
              << "; pictures and index.html in " << outputDirectory.string() << "\n";
    return status;
}
