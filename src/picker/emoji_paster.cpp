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

namespace quillop {

struct EmojiPaster::State {
    Pasteboard* pasteboard = nullptr;
    EventPoster* poster = nullptr;
    RunLoop* runLoop = nullptr;
    // What the pasteboard held before the first of the pastes whose restore is still due.
    std::optional<std::vector<PasteboardData>> saved;
    std::uint64_t generation = 0;

    void restore(std::uint64_t due) {
        if (due != generation || !saved) return;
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
}

EmojiPaster::~EmojiPaster() = default;

bool EmojiPaster::restorePending() const { return state_->saved.has_value(); }

void EmojiPaster::paste(const std::string& text, std::int32_t processIdentifier) {
    State& state = *state_;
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
    const std::uint64_t due = ++state.generation;
    state.runLoop->postAfter(restoreDelay, [shared = state_, due] { shared->restore(due); });
}

}  // namespace quillop
