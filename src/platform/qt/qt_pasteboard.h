#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pasteboard.h"

namespace quillop {

class QtPasteboardReads;

// The general pasteboard over Qt's clipboard. The platform's type names map to MIME types
// (plain text to "text/plain", rich text to "text/rtf", ...); any other name is its own MIME
// type. Declaring the transient marker also offers the hint by which this desktop's clipboard
// managers skip an entry. Without a Qt application the pasteboard is empty and keeps nothing.
// Qt hands another application's request for a format to the data this pasteboard published
// when the request comes (on X11 at each SelectionRequest for a data target; the list of targets
// takes no data), so the reads of that data are seen as they happen.
class QtPasteboard final : public Pasteboard {
  public:
    QtPasteboard();
    ~QtPasteboard() override;
    QtPasteboard(const QtPasteboard&) = delete;
    QtPasteboard& operator=(const QtPasteboard&) = delete;

    std::optional<std::string> stringForType(const std::string& type) const override;
    std::vector<PasteboardData> contents() const override;
    void declareTypes(const std::vector<std::string>& types) override;
    bool setData(const std::string& bytes, const std::string& type) override;
    void clearContents() override;
    ReadState readState() const override;
    [[nodiscard]] std::unique_ptr<Subscription> observeReads(
        std::function<void()> observer) override;

    static std::string mimeTypeOf(const std::string& type);
    static std::string typeOfMimeType(const std::string& mimeType);

  private:
    void publish() const;
    std::vector<PasteboardData> declared_;
    std::shared_ptr<QtPasteboardReads> reads_;
};

}  // namespace quillop
