#include "platform/stored_named_hot_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/event.h"
#include "platform/hot_key_actions.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/preferences_store.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class RecordingHotKeyActions final : public HotKeyActions {
  public:
    bool add(const std::shared_ptr<HotKeyAction>& action) override {
        if (refuse) return false;
        if (std::find(added.begin(), added.end(), action) == added.end()) added.push_back(action);
        return true;
    }
    void remove(const std::shared_ptr<HotKeyAction>& action) override { std::erase(added, action); }

    // Presses the combination of the one added action; whether its handler took it.
    bool pressAdded() const {
        Event event;
        event.keyCode = added.at(0)->keyCode;
        event.modifierFlags = added.at(0)->modifierFlags;
        return added.at(0)->handler(event);
    }

    std::vector<std::shared_ptr<HotKeyAction>> added;
    bool refuse = false;
};

constexpr KeyCombination controlOptionSpace{KeyCode::space,
                                            ModifierFlags::control | ModifierFlags::option};

class StoredNamedHotKeysTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return directory.path() / "preferences.plist"; }

    testing::TemporaryDirectory directory;
    CapturingLog log;
    RecordingHotKeyActions actions;
};

TEST(StoredCombination, EncodesCarbonModifierBits) {
    struct Case {
        std::uint64_t flags;
        std::uint32_t carbon;
    };
    for (const Case c :
         {Case{0, 0}, Case{ModifierFlags::command, 0x100}, Case{ModifierFlags::shift, 0x200},
          Case{ModifierFlags::option, 0x800}, Case{ModifierFlags::control, 0x1000},
          Case{ModifierFlags::command | ModifierFlags::shift | ModifierFlags::option |
                   ModifierFlags::control,
               0x1b00}}) {
        EXPECT_EQ(carbonModifiers(c.flags), c.carbon);
        EXPECT_EQ(modifierFlagsFromCarbon(c.carbon), c.flags);
    }
    EXPECT_EQ(carbonModifiers(ModifierFlags::capsLock | ModifierFlags::option), 0x800u)
        << "Caps Lock is no part of a combination";
    EXPECT_EQ(encodeStoredCombination(controlOptionSpace),
              R"({"carbonKeyCode":49,"carbonModifiers":6144})");
}

TEST(StoredCombination, DecodesOnlyAnObjectWithIntegerFieldsInRange) {
    EXPECT_EQ(decodeStoredCombination(R"({"carbonModifiers":6144, "carbonKeyCode":49})"),
              controlOptionSpace);
    for (const char* bad :
         {"", "[]", "49", R"({"carbonKeyCode":49})", R"({"carbonModifiers":256})",
          R"({"carbonKeyCode":"49","carbonModifiers":256})",
          R"({"carbonKeyCode":49.5,"carbonModifiers":256})",
          R"({"carbonKeyCode":-1,"carbonModifiers":256})",
          R"({"carbonKeyCode":65536,"carbonModifiers":256})",
          R"({"carbonKeyCode":49,"carbonModifiers":-256})", "{\"carbonKeyCode\":49,"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(decodeStoredCombination(bad), std::nullopt);
    }
}

TEST_F(StoredNamedHotKeysTest, ANameHasNoCombinationAndNoHotKeyUntilOneIsRecorded) {
    PreferencesStore store(file());
    StoredNamedHotKeys hotKeys(store, &actions, log);
    int presses = 0;
    hotKeys.onKeyDown("toggle", [&] { ++presses; });
    EXPECT_EQ(hotKeys.shortcut("toggle"), std::nullopt);
    EXPECT_THAT(actions.added, IsEmpty());

    std::vector<std::optional<KeyCombination>> seen;
    auto observation = hotKeys.observeShortcut("toggle", [&](auto c) { seen.push_back(c); });
    hotKeys.setShortcut("toggle", controlOptionSpace);
    ASSERT_THAT(actions.added, SizeIs(1));
    EXPECT_EQ(actions.added[0]->keyCode, KeyCode::space);
    EXPECT_EQ(actions.added[0]->modifierFlags, controlOptionSpace.modifierFlags);
    EXPECT_TRUE(actions.pressAdded());
    EXPECT_EQ(presses, 1);
    const auto stored = store.storedObject(StoredNamedHotKeys::namedHotKeyStorageKey("toggle"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(decodeStoredCombination(*stored->as<std::string>()), controlOptionSpace);

    hotKeys.setShortcut("toggle", std::nullopt);
    EXPECT_THAT(actions.added, IsEmpty());
    EXPECT_FALSE(store.storedObject(StoredNamedHotKeys::namedHotKeyStorageKey("toggle")));
    EXPECT_THAT(seen, ElementsAre(controlOptionSpace, std::nullopt));
}

TEST_F(StoredNamedHotKeysTest, ARecordedCombinationHoldsAtTheNextLaunch) {
    {
        PreferencesStore store(file());
        StoredNamedHotKeys(store, &actions, log).setShortcut("toggle", controlOptionSpace);
    }
    EXPECT_THAT(actions.added, IsEmpty()) << "the service gives its hot keys back when it ends";

    PreferencesStore store(file());
    StoredNamedHotKeys hotKeys(store, &actions, log);
    int presses = 0;
    hotKeys.onKeyDown("toggle", [&] { ++presses; });
    EXPECT_EQ(hotKeys.shortcut("toggle"), controlOptionSpace);
    ASSERT_THAT(actions.added, SizeIs(1));
    EXPECT_TRUE(actions.pressAdded());
    EXPECT_EQ(presses, 1);
}

TEST_F(StoredNamedHotKeysTest, APressWithoutAHandlerGoesOnAsUsual) {
    PreferencesStore store(file());
    StoredNamedHotKeys hotKeys(store, &actions, log);
    hotKeys.setShortcut("toggle", controlOptionSpace);
    EXPECT_FALSE(actions.pressAdded());
}

TEST_F(StoredNamedHotKeysTest, AnUnreadableStoredValueIsNoCombination) {
    PreferencesStore store(file());
    store.set(StoredNamedHotKeys::namedHotKeyStorageKey("toggle"), "not json");
    StoredNamedHotKeys hotKeys(store, &actions, log);
    EXPECT_EQ(hotKeys.shortcut("toggle"), std::nullopt);
    EXPECT_THAT(actions.added, IsEmpty());
}

TEST_F(StoredNamedHotKeysTest, ACombinationTheDesktopRefusesIsStoredAndLogged) {
    PreferencesStore store(file());
    StoredNamedHotKeys hotKeys(store, &actions, log);
    actions.refuse = true;
    hotKeys.setShortcut("toggle", controlOptionSpace);
    EXPECT_EQ(hotKeys.shortcut("toggle"), controlOptionSpace);
    EXPECT_THAT(actions.added, IsEmpty());
    const auto entries = log.take();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].level, LogLevel::error);
}

}  // namespace
}  // namespace quillop
