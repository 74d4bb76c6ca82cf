#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillop {

struct Platform;

// Pastes an emoji into another process through the general pasteboard: everything the pasteboard
// holds is saved, the text goes on it with the transient marker, Command-V goes to the process,
// and half a second later the saved contents come back, every format of them, declared with the
// transient marker (an empty pasteboard stays empty). A paste while a restore is still due joins
// it: the contents saved first, the user's own, come back once, after the last paste. Main
// thread only; the scheduled steps keep what they need and run even after the paster is gone.
class EmojiPaster {
  public:
    explicit EmojiPaster(const Platform& platform);
    ~EmojiPaster();
    EmojiPaster(const EmojiPaster&) = delete;
    EmojiPaster& operator=(const EmojiPaster&) = delete;

    static constexpr double restoreDelay = 0.5;

    void paste(const std::string& text, std::int32_t processIdentifier);
    bool restorePending() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillop
