/*
 * Backs the platform pasteboard with Qt's clipboard and tracks whether the data it published has
 * been read. declareTypes and setData keep the entries in declared_, and each call republishes all
 * of them as a new TrackedMimeData, mapping type names to MIME types through knownTypes. That data
 * holds a weak pointer to the shared QtPasteboardReads. When Qt asks it for a format it holds, it
 * marks the state read and calls the observers. Reads made by this pasteboard itself run under
 * OwnRead and are not counted. readState compares the clipboard's current data with the last
 * published pointer to decide whether the recorded reads still apply.
 */
#include "platform/qt/qt_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdint>
#include <map>

namespace quillop {

namespace {

// When this type is declared, publish() also adds the manager hint.
constexpr const char* transientType = "org.nspasteboard.TransientType";
// The hint KDE's and other clipboard managers honour: the entry is not kept in their history.
constexpr const char* managerHintMimeType = "x-kde-passwordManagerHint";
constexpr const char* managerHintValue = "secret";

struct TypePair {
    const char* type;
    const char* mimeType;
};

// Used in both directions with the first match winning. Each entry is unique, so these names
// round-trip.
constexpr TypePair knownTypes[] = {
    {Pasteboard::stringType, "text/plain"}, {"public.rtf", "text/rtf"},
    {"public.html", "text/html"},           {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},          {"public.jpeg", "image/jpeg"},
    {"public.file-url", "text/uri-list"},
};

// Null unless the application is a QGuiApplication. Every caller then returns empty or does
// nothing.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

// Who read the data last published. Shared with that data, which the clipboard owns and may
// keep after the pasteboard is gone.
class QtPasteboardReads {
  public:
    // The data last published, while the clipboard still holds it.
    const QMimeData* published = nullptr;
    // Reset by declareTypes and clearContents, not by setData.
    bool read = false;
    // Set while this process reads the clipboard through the pasteboard.
    bool ownRead = false;
    // Ids only grow, so a subscription erases only its own observer.
    std::uint64_t nextObserver = 0;
    std::map<std::uint64_t, std::function<void()>> observers;

    void noteRead(const QString& format) {
        // Requests for the transient marker or the hint are not counted, nor is anything read
        // while ownRead is set.
        if (ownRead || format == transientType || format == managerHintMimeType) return;
        read = true;
        // A copy: an observer may end its own or another's observation.
        const auto now = observers;
        // Observers are called at every counted request, not only at the first.
        for (const auto& entry : now) entry.second();
    }
};

namespace {

// What the pasteboard publishes: Qt asks it for a format's data only when a reader wants it.
class TrackedMimeData final : public QMimeData {
  public:
    explicit TrackedMimeData(std::weak_ptr<QtPasteboardReads> reads) : reads_(std::move(reads)) {}
    ~TrackedMimeData() override {
        // Clears published only if it still points at this data, so readState answers unknown once
        // the clipboard drops it.
        if (const auto reads = reads_.lock(); reads && reads->published == this) {
            reads->published = nullptr;
        }
    }

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        QVariant value = QMimeData::retrieveData(format, type);
        // Readers also ask for forms it does not hold (QMimeData::text() asks for UTF-8 first).
        if (const auto reads = reads_.lock(); reads && hasFormat(format)) reads->noteRead(format);
        return value;
    }

  private:
    std::weak_ptr<QtPasteboardReads> reads_;
};

// This process's own reads of the clipboard, which are no reads by another application.
class OwnRead {
  public:
    // The previous flag is saved so that nested OwnRead scopes restore it in order.
    explicit OwnRead(QtPasteboardReads& reads) : reads_(reads), before_(reads.ownRead) {
        reads_.ownRead = true;
    }
    ~OwnRead() { reads_.ownRead = before_; }
    OwnRead(const OwnRead&) = delete;
    OwnRead& operator=(const OwnRead&) = delete;

  private:
    QtPasteboardReads& reads_;
    bool before_;
};

}  // namespace

// Shared so that published data and subscriptions hold weak pointers that expire when the
// pasteboard is destroyed.
QtPasteboard::QtPasteboard() : reads_(std::make_shared<QtPasteboardReads>()) {}

QtPasteboard::~QtPasteboard() = default;

std::string QtPasteboard::mimeTypeOf(const std::string& type) {
    for (const TypePair& pair : knownTypes) {
        if (type == pair.type) return pair.mimeType;
    }
    // A name missing from the table comes back unchanged as its own MIME type.
    return type;
}

std::string QtPasteboard::typeOfMimeType(const std::string& mimeType) {
    for (const TypePair& pair : knownTypes) {
        if (mimeType == pair.mimeType) return pair.type;
    }
    return mimeType;
}

std::optional<std::string> QtPasteboard::stringForType(const std::string& type) const {
    const OwnRead own(*reads_);
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return std::nullopt;
    // Plain text goes through QMimeData::text(); every other type returns the raw bytes of its
    // MIME format.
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
    const OwnRead own(*reads_);
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return out;
    for (const QString& format : data->formats()) {
        // The hint is left out, so it never appears as a type; the transient marker itself is
        // kept.
        if (format == managerHintMimeType) continue;
        const QByteArray bytes = data->data(format);
        out.push_back({typeOfMimeType(format.toStdString()), bytes.toStdString()});
    }
    return out;
}

void QtPasteboard::declareTypes(const std::vector<std::string>& types) {
    declared_.clear();
    reads_->read = false;
    for (const std::string& type : types) {
        const bool seen =
            std::any_of(declared_.begin(), declared_.end(),
                        [&](const PasteboardData& data) { return data.type == type; });
        // Duplicates keep their first position with empty bytes. Example: {"a", "b", "a"} declares
        // two entries.
        if (!seen) declared_.push_back({type, {}});
    }
    // Published at once, so the declared types are on the clipboard before any setData.
    publish();
}

bool QtPasteboard::setData(const std::string& bytes, const std::string& type) {
    const auto found = std::find_if(declared_.begin(), declared_.end(),
                                    [&](const PasteboardData& data) { return data.type == type; });
    // An undeclared type is rejected without republishing.
    if (found == declared_.end()) return false;
    found->bytes = bytes;
    publish();
    return true;
}

void QtPasteboard::clearContents() {
    declared_.clear();
    reads_->read = false;
    if (QClipboard* board = clipboard()) board->clear();
}

Pasteboard::ReadState QtPasteboard::readState() const {
    QClipboard* board = clipboard();
    if (!board || !reads_->published) return ReadState::unknown;
    const OwnRead own(*reads_);
    // Another owner's data on the clipboard makes the recorded reads meaningless.
    if (board->mimeData() != reads_->published) return ReadState::unknown;
    return reads_->read ? ReadState::read : ReadState::unread;
}

std::unique_ptr<Subscription> QtPasteboard::observeReads(std::function<void()> observer) {
    const std::uint64_t id = reads_->nextObserver++;
    reads_->observers.emplace(id, std::move(observer));
    // The subscription's callback erases this id, or does nothing once the pasteboard's state is
    // gone.
    return std::make_unique<Subscription>([weak = std::weak_ptr<QtPasteboardReads>(reads_), id] {
        if (const auto reads = weak.lock()) reads->observers.erase(id);
    });
}

void QtPasteboard::publish() const {
    QClipboard* board = clipboard();
    if (!board) return;
    auto* data = new TrackedMimeData(reads_);
    for (const PasteboardData& entry : declared_) {
        const QByteArray bytes = QByteArray::fromStdString(entry.bytes);
        data->setData(QString::fromStdString(mimeTypeOf(entry.type)), bytes);
        // The hint goes out in the same data as the transient marker.
        if (entry.type == transientType) data->setData(managerHintMimeType, managerHintValue);
    }
    // The clipboard takes ownership of the new data.
    board->setMimeData(data);
    reads_->published = data;
}

}  // namespace quillop
