/*
 * Plays the alert sound through QApplication::beep.
 */
#include "platform/qt/qt_system_sound.h"

#include <QApplication>

namespace quillop {

void QtSystemSound::beep() { QApplication::beep(); }

}  // namespace quillop
