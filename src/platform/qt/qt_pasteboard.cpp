#include "platform/qt/qt_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace quillop {

namespace {

constexpr const char* transientType = "org.nspasteboard.TransientType";
// The hint KDE's and other clipboard managers honour: the entry is not kept in their history.
constexpr const char* managerHintMimeType = "x-kde-passwordManagerHint";
constexpr const char* managerHintValue = "secret";

struct TypePair {
    const char* type;
    const char* mimeType;
};

constexpr TypePair knownTypes[] = {
    {Pasteboard::stringType, "text/plain"}, {"public.rtf", "text/rtf"},
    {"public.html", "text/html"},           {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},          {"public.jpeg", "image/jpeg"},
    {"public.file-url", "text/uri-list"},
};

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

std::string QtPasteboard::mimeTypeOf(const std::string& type) {
    for (const TypePair& pair : knownTypes) {
        if (type == pair.type) return pair.mimeType;
    }
    return type;
}

std::string QtPasteboard::typeOfMimeType(const std::string& mimeType) {
    for (const TypePair& pair : knownTypes) {
        if (mimeType == pair.mimeType) return pair.type;
    }
    return mimeType;
}

std::optional<std::string> QtPasteboard::stringForType(const std::string& type) const {
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return std::nullopt;
    if (type == stringType) {
        if (!data->hasText()) return std::nullopt;
        return data->text().toStdString();
    }
    const QString mime = QString::fromStdString(mimeTypeOf(type));
    if (!data->hasFormat(mime)) return std::nullopt;
    return data->data(mime).toStdString();
}

std::vector<PasteboardData> QtPasteboard::contents() const {
    std::vector<PasteboardData> out;
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return out;
    for (const QString& format : data->formats()) {
        if (format == managerHintMimeType) continue;
        const QByteArray bytes = data->data(format);
        out.push_back({typeOfMimeType(format.toStdString()), bytes.toStdString()});
    }
    return out;
}

void QtPasteboard::declareTypes(const std::vector<std::string>& types) {
    declared_.clear();
    for (const std::string& type : types) {
        const bool seen =
            std::any_of(declared_.begin(), declared_.end(),
                        [&](const PasteboardData& data) { return data.type == type; });
        if (!seen) declared_.push_back({type, {}});
    }
    publish();
}

bool QtPasteboard::setData(const std::string& bytes, const std::string& type) {
    const auto found = std::find_if(declared_.begin(), declared_.end(),
                                    [&](const PasteboardData& data) { return data.type == type; });
    if (found == declared_.end()) return false;
    found->bytes = bytes;
    publish();
    return true;
}

void QtPasteboard::clearContents() {
    declared_.clear();
    if (QClipboard* board = clipboard()) board->clear();
}

void QtPasteboard::publish() const {
    QClipboard* board = clipboard();
    if (!board) return;
    auto* data = new QMimeData;
    for (const PasteboardData& entry : declared_) {
        const QByteArray bytes = QByteArray::fromStdString(entry.bytes);
        data->setData(QString::fromStdString(mimeTypeOf(entry.type)), bytes);
        if (entry.type == transientType) data->setData(managerHintMimeType, managerHintValue);
    }
    board->setMimeData(data);
}

}  // namespace quillop
