#include "qt_application.h"

#include <QApplication>

namespace quillop::testing {

void ensureQApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quillop-tests";
    static char* argv[] = {name, nullptr};
    // Windows are drawn offscreen unless the run asks for another platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

void flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace quillop::testing
