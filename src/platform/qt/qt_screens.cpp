/*
 * Converts between Qt's top-left, y-down geometry and bottom-left, y-up screen coordinates by
 * mirroring around the primary screen's height. It also lists the screens with the primary one
 * first.
 */
#include "platform/qt/qt_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quillop {

std::vector<Screen> QtScreens::screens() const {
    std::vector<Screen> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return result;
    const double height = primary->geometry().height();
    QList<QScreen*> all = QGuiApplication::screens();
    // Removing and then prepending puts the primary first without listing it twice.
    all.removeAll(primary);
    all.prepend(primary);
    for (QScreen* screen : all) {
        result.push_back(Screen{fromQtGeometry(screen->geometry(), height),
                                fromQtGeometry(screen->availableGeometry(), height),
                                screen->devicePixelRatio()});
    }
    return result;
}

double primaryScreenHeight(const Screens& screens) {
    const std::vector<Screen> all = screens.screens();
    return all.empty() ? 0.0 : all.front().frame.size.height;
}

QRect toQtGeometry(const Rect& frame, double primaryHeight) {
    // Worked example: a primary height of 1080 and a frame at y 100 with height 200 give maxY 300,
    // so its Qt top is 780.
    const double top = primaryHeight - frame.maxY();
    return QRect(static_cast<int>(std::lround(frame.origin.x)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(frame.size.width)),
                 static_cast<int>(std::lround(frame.size.height)));
}

Rect fromQtGeometry(const QRect& geometry, double primaryHeight) {
    // The inverse of toQtGeometry: Qt y 780 with height 200 on a 1080-high primary gives y 100.
    const double y = primaryHeight - geometry.y() - geometry.height();
    return {{static_cast<double>(geometry.x()), y},
            {static_cast<double>(geometry.width()), static_cast<double>(geometry.height())}};
}

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

}  // namespace quillop
