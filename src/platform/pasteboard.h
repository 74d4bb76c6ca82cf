#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/subscription.h"

namespace quillop {

// One representation of what the pasteboard holds: a type name and its bytes.
struct PasteboardData {
    std::string type;
    std::string bytes;
    bool operator==(const PasteboardData&) const = default;
};

// The general pasteboard (the desktop's clipboard). Types are the platform's names; plain text is
// `stringType`. Main thread only.
class Pasteboard {
  public:
    static constexpr const char* stringType = "public.utf8-plain-text";

    virtual ~Pasteboard() = default;

    // The text held under `type`; no value when the pasteboard holds none of that type.
    virtual std::optional<std::string> stringForType(const std::string& type) const = 0;
    // Every type the pasteboard holds with its bytes, in the order the pasteboard gives them.
    virtual std::vector<PasteboardData> contents() const = 0;
    // Empties the pasteboard and declares `types` as what it will hold next; a declared type
    // without data (a marker) is still offered, with empty bytes.
    virtual void declareTypes(const std::vector<std::string>& types) = 0;
    // Sets the data of a type declared by the last declareTypes; false, and nothing changes,
    // for a type that was not declared.
    virtual bool setData(const std::string& bytes, const std::string& type) = 0;
    // Empties the pasteboard.
    virtual void clearContents() = 0;

    // Whether another application has read the data declared by the last declareTypes: a read
    // of any of its types but the transient marker counts, this process's own reads do not.
    enum class ReadState {
        // The platform cannot tell, or the pasteboard no longer holds that data (it was cleared,
        // or another application has put its own there).
        unknown,
        unread,
        read,
    };
    virtual ReadState readState() const = 0;
    // Calls `observer` on the main thread each time another application reads that data. It may
    // run while the read is still being answered: the observer must leave the pasteboard alone
    // and change it only from a later run-loop turn. Never called where readState() is always
    // `unknown`.
    [[nodiscard]] virtual std::unique_ptr<Subscription> observeReads(
        std::function<void()> observer) = 0;
};

}  // namespace quillop
