// Insertion of the chosen emoji into the application the picker was opened over.

#include <algorithm>
#include <memory>

#include "activation/mode.h"
#include "activation/user_characters.h"
#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "catalogue/emoji_group.h"
#include "picker/emoji_paster.h"
#include "picker/main_view.h"
#include "platform/event_poster.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/run_loop.h"
#include "platform/system_sound.h"
#include "platform/workspace.h"

namespace quillop {

void MainView::postBackspaces(const std::string& text) {
    for (std::size_t i = 0, count = userCharacters(text).size(); i < count; ++i) {
        // Asked anew for every character: the frontmost application may change meanwhile.
        const std::optional<RunningApplication> app =
            platform_.workspace ? platform_.workspace->frontmostApplication() : std::nullopt;
        if (!app || !platform_.eventPoster) continue;
        platform_.eventPoster->postKeyboardEvent(app->processIdentifier, KeyCode::deleteKey, true,
                                                 0);
        platform_.eventPoster->postKeyboardEvent(app->processIdentifier, KeyCode::deleteKey, false,
                                                 0);
    }
}

void MainView::recordRecentlyUsed(const Emoji& emoji) {
    const auto& groups = services_.catalogue->groupsByBaseCodepoint();
    const auto found = groups.find(emoji.baseCodepoint);
    if (found == groups.end()) return;
    const std::string base(found->second->standard().baseCodepoint);
    const auto& key = services_.settings->recentlyUsedGroupBaseCodepoints();
    std::vector<std::string> recents = key.get();
    recents.erase(std::remove(recents.begin(), recents.end(), base), recents.end());
    recents.push_back(base);
    if (recents.size() > maxRecentEmojis) {
        recents.erase(recents.begin(), recents.begin() + static_cast<std::ptrdiff_t>(
                                                             recents.size() - maxRecentEmojis));
    }
    // The disk write would hold up the paste; the list the next search reads changes at once.
    key.setInBackground(recents);
}

void MainView::insertEmoji(const Emoji& emoji, bool keepOpen) {
    // Copied: the emoji may be a result that the cleared query replaces.
    const std::string value(emoji.value);
    if (!isKey_) {
        postBackspaces(input_);
        if (!deletedTriggerPhrase_) {
            if (triggerPhrase_) postBackspaces(*triggerPhrase_);
            deletedTriggerPhrase_ = true;
        }
    }
    // Recorded before the query is cleared: the cleared query's search may run on its thread at
    // once, and a Shift-Return's empty query shows the group just inserted first.
    recordRecentlyUsed(emoji);
    setInput("");

    const std::int32_t pid = frontmostApp_.processIdentifier;
    std::shared_ptr<EmojiPaster> paster = services_.paster;
    if (paster && platform_.mainRunLoop) {
        platform_.mainRunLoop->postAfter(pasteDelay,
                                         [paster, value, pid] { paster->paste(value, pid); });
    }
    if (!keepOpen && services_.mode) services_.mode->deactivate();
}

void MainView::insertEmojiAtIndex(int index) {
    if (index >= 0 && index < static_cast<int>(filteredEmojis_.size())) {
        insertEmoji(*filteredEmojis_[static_cast<std::size_t>(index)], false);
        return;
    }
    if (platform_.systemSound) platform_.systemSound->beep();
}

}  // namespace quillop
