#include <QApplication>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "shell/quillop_app.h"

namespace {

// A desktop backend. It is chosen before Qt starts (so that it can decide whether its display is
// reachable) and makes its services once the Qt application exists.
class Backend {
  public:
    virtual ~Backend() = default;
    // Makes every service the backend provides and returns them installed.
    virtual const quillop::Platform& start() = 0;
};

// The backend for the desktop this process runs on; null when none is usable.
std::unique_ptr<Backend> chooseBackend() { return nullptr; }

}  // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<Backend> backend = chooseBackend();
    if (!backend) {
        std::fprintf(stderr,
                     "quillop: no usable desktop backend found; Quillop cannot run here.\n");
        return 1;
    }
    QApplication application(argc, argv);
    // Closing the settings window leaves Quillop running in the status bar.
    QApplication::setQuitOnLastWindowClosed(false);
    quillop::QuillopApp quillop(backend->start());
    quillop.launch();
    QApplication::exec();
    return 0;
}
