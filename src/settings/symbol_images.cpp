/*
 * Resolves icons from a compiled Qt resource of PNG files under ":/quillop/symbols/". That
 * resource is registered once, on the first lookup. A platform image is tried as a picture file
 * first, then as a shipped symbol, then as a symbol from the desktop's icon theme.
 */
#include "settings/symbol_images.h"

#include <QFile>

// Kept at global scope because `Q_INIT_RESOURCE` cannot be used inside a namespace.
static void initialiseSettingsResources() { Q_INIT_RESOURCE(settings_symbols); }

namespace quillop {

namespace {

QString resourcePath(const QString& name) {
    // A function-local static, so the resource is registered exactly once, on the first call.
    static const bool initialised = [] {
        initialiseSettingsResources();
        return true;
    }();
    (void)initialised;
    // For example, "gear" becomes ":/quillop/symbols/gear.png".
    return QStringLiteral(":/quillop/symbols/") + name + QStringLiteral(".png");
}

}  // namespace

QIcon symbolIcon(const QString& name) { return QIcon(resourcePath(name)); }

QPixmap shippedApplicationIcon(const QSize& size) {
    return QIcon(resourcePath(QStringLiteral("AppIcon"))).pixmap(size);
}

QPixmap pixmapForImage(const ImageRef& image, const QSize& size) {
    if (!image) return {};
    // A file that exists but does not load falls through to the symbol name.
    if (!image->file.empty()) {
        QPixmap picture(QString::fromStdString(image->file.string()));
        if (!picture.isNull())
            return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image->symbolName.empty()) return {};
    const QString name = QString::fromStdString(image->symbolName);
    // A shipped symbol wins over a theme icon of the same name. The theme lookup can still give a
    // null pixmap.
    if (QFile::exists(resourcePath(name))) return symbolIcon(name).pixmap(size);
    return QIcon::fromTheme(name).pixmap(size);
}

}  // namespace quillop
