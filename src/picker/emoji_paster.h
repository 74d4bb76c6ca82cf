#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillop {

struct Platform;

// Pastes an emoji into another process through the general pasteboard: everything the pasteboard
// holds is saved, the text goes on it with the transient marker, Command-V goes to the process,
// and half a second later the saved contents come back, every format of them, declared with the
// transient marker (an empty pasteboard stays empty). A receiver busy for longer than that would
// paste the saved contents instead of the emoji, and some toolkits crash when the pasteboard
// changes hands while they read it: when the pasteboard tells that the text has not been read by
// then and the receiver is still the frontmost application, the restore waits for the read and
// comes `restoreAfterReadDelay` after it, but never later than `longestRestoreDelay` after the
// paste, for a receiver that never pastes. Where the pasteboard cannot tell, the restore comes at
// half a second. A paste while a restore is still due (or waits for its read) joins it: the
// contents saved first, the user's own, come back once, after the last paste. Main thread only;
// the scheduled steps keep what they need and run even after the paster is gone.
class EmojiPaster {
  public:
    explicit EmojiPaster(const Platform& platform);
    ~EmojiPaster();
    EmojiPaster(const EmojiPaster&) = delete;
    EmojiPaster& operator=(const EmojiPaster&) = delete;

    static constexpr double restoreDelay = 0.5;
    // After a late read, long enough for the reader to have taken its answer and to ask for a
    // second format, short enough that the user's own contents come back before the next copy.
    static constexpr double restoreAfterReadDelay = 0.1;
    // A receiver on a heavily loaded machine may take a few seconds to handle its paste.
    static constexpr double longestRestoreDelay = 5.0;

    void paste(const std::string& text, std::int32_t processIdentifier);
    bool restorePending() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillop
