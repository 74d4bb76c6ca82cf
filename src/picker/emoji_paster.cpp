#include "picker/emoji_paster.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/values/transient_pasteboard_type.h"
#include "platform/event.h"
#include "platform/event_poster.h"
#include "platform/key_codes.h"
#include "platform/pasteboard.h"
#include "platform/platform.h"
#include "platform/run_loop.h"
#include "platform/running_application.h"
#include "platform/subscription.h"
#include "platform/workspace.h"

namespace quillop {

struct EmojiPaster::State {
    Pasteboard* pasteboard = nullptr;
    EventPoster* poster = nullptr;
    RunLoop* runLoop = nullptr;
    Workspace* workspace = nullptr;
    // The process the last paste went to.
    std::int32_t receiver = 0;
    // What the pasteboard held before the first of the pastes whose restore is still due.
    std::optional<std::vector<PasteboardData>> saved;
    std::uint64_t generation = 0;
    // The restore of the last paste came due before its text was read and waits for the read.
    bool awaitingRead = false;
    std::unique_ptr<Subscription> reads;

    void restoreDue(const std::shared_ptr<State>& self, std::uint64_t due) {
        if (due != generation || !saved) return;
        if (pasteboard && pasteboard->readState() == Pasteboard::ReadState::unread &&
            receiverIsFrontmost()) {
            awaitingRead = true;
            runLoop->postAfter(longestRestoreDelay - restoreDelay,
                               [self, due] { self->restore(due); });
            return;
        }
        restore(due);
    }

    // Only the frontmost receiver is waited for: one that has quit never reads, and once the user
    // has gone to another application the clipboard is theirs again.
    bool receiverIsFrontmost() const {
        if (!workspace) return false;
        const std::optional<RunningApplication> frontmost = workspace->frontmostApplication();
        return frontmost && frontmost->processIdentifier == receiver;
    }

    // Runs while the read may still be answered: the restore comes on a later turn.
    void dataRead(const std::shared_ptr<State>& self) {
        if (!awaitingRead) return;
        awaitingRead = false;
        runLoop->postAfter(restoreAfterReadDelay, [self, due = generation] { self->restore(due); });
    }

    void restore(std::uint64_t due) {
        if (due != generation || !saved) return;
        awaitingRead = false;
        const std::vector<PasteboardData> contents = std::move(*saved);
        saved.reset();
        if (!pasteboard) return;
        pasteboard->clearContents();
        if (contents.empty()) return;
        std::vector<std::string> types;
        for (const PasteboardData& data : contents) {
            if (std::find(types.begin(), types.end(), data.type) == types.end()) {
                types.push_back(data.type);
            }
        }
        if (std::find(types.begin(), types.end(), transientPasteboardType()) == types.end()) {
            types.push_back(transientPasteboardType());
        }
        pasteboard->declareTypes(types);
        for (const PasteboardData& data : contents) pasteboard->setData(data.bytes, data.type);
    }
};

EmojiPaster::EmojiPaster(const Platform& platform) : state_(std::make_shared<State>()) {
    state_->pasteboard = platform.pasteboard;
    state_->poster = platform.eventPoster;
    state_->runLoop = platform.mainRunLoop;
    state_->workspace = platform.workspace;
    if (state_->pasteboard && state_->runLoop) {
        state_->reads = state_->pasteboard->observeReads([weak = std::weak_ptr<State>(state_)] {
            if (const auto state = weak.lock()) state->dataRead(state);
        });
    }
}

EmojiPaster::~EmojiPaster() = default;

bool EmojiPaster::restorePending() const { return state_->saved.has_value(); }

void EmojiPaster::paste(const std::string& text, std::int32_t processIdentifier) {
    State& state = *state_;
    // Before the Command-V, which a receiver may handle at once: its read belongs to this paste.
    const std::uint64_t due = ++state.generation;
    state.awaitingRead = false;
    state.receiver = processIdentifier;
    if (state.pasteboard) {
        if (!state.saved) state.saved = state.pasteboard->contents();
        state.pasteboard->declareTypes({Pasteboard::stringType, transientPasteboardType()});
        state.pasteboard->setData(text, Pasteboard::stringType);
    }
    if (state.poster) {
        state.poster->postKeyboardEvent(processIdentifier, KeyCode::v, true,
                                        ModifierFlags::command);
        state.poster->postKeyboardEvent(processIdentifier, KeyCode::v, false,
                                        ModifierFlags::command);
    }
    if (!state.runLoop) return;
    state.runLoop->postAfter(restoreDelay,
                             [shared = state_, due] { shared->restoreDue(shared, due); });
}

}  // namespace quillop
