/*
 * Tests QtPasteboard against the real Qt clipboard. Types declared and set on the pasteboard must
 * appear there as MIME formats, and data other applications place there must read back as platform
 * types. Reads of the pasteboard's data by anyone but itself move readState and fire observers,
 * and the static type mapping goes both ways. A last fixture test posts keyboard events to the
 * simulated editor's process and expects them to reach it without passing hot keys or monitors.
 */
#include "platform/qt/qt_pasteboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "../activation/qt_application.h"
#include "platform/key_codes.h"
#include "sim_editor_backend.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

class QtPasteboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureQApplication();
        // Clearing first makes each test start with no data of its own, whatever an earlier test
        // left on the clipboard.
        pasteboard.clearContents();
    }
    QtPasteboard pasteboard;
};

TEST_F(QtPasteboardTest, DeclaredTypesHoldTheirDataOnTheRealClipboard) {
    pasteboard.declareTypes(
        {Pasteboard::stringType, "public.rtf", "org.nspasteboard.TransientType"});
    EXPECT_TRUE(pasteboard.setData("Hi 👋", Pasteboard::stringType));
    EXPECT_TRUE(pasteboard.setData("{\\rtf1 Hi}", "public.rtf"));
    // setData only stores data for types passed to the last declareTypes.
    EXPECT_FALSE(pasteboard.setData("x", "public.png")) << "a type that was not declared";

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QString::fromUtf8("Hi 👋"));
    // public.rtf is offered under the MIME type text/rtf.
    EXPECT_EQ(data->data("text/rtf"), "{\\rtf1 Hi}");
    // The marker is offered without data, with the hint clipboard managers here honour.
    EXPECT_TRUE(data->hasFormat("org.nspasteboard.TransientType"));
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");

    EXPECT_EQ(pasteboard.stringForType(Pasteboard::stringType), "Hi 👋");
    EXPECT_EQ(pasteboard.stringForType("public.png"), std::nullopt);
    // contents lists the declared types in the order declared, with the marker's data empty.
    EXPECT_EQ(pasteboard.contents(),
              (std::vector<PasteboardData>{{Pasteboard::stringType, "Hi 👋"},
                                           {"public.rtf", "{\\rtf1 Hi}"},
                                           {"org.nspasteboard.TransientType", ""}}));
}

TEST_F(QtPasteboardTest, WhatOtherApplicationsCopyIsReadInEveryFormat) {
    // setMimeData gives the clipboard ownership of data, so it is never deleted here.
    auto* data = new QMimeData;
    data->setText("plain");
    data->setHtml("<i>plain</i>");
    data->setData("image/png", QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(data);
    const auto contents = pasteboard.contents();
    std::vector<std::string> types;
    for (const auto& entry : contents) types.push_back(entry.type);
    // Unordered, since the order follows the formats Qt reports and not any declared order.
    EXPECT_THAT(types, ::testing::UnorderedElementsAre(Pasteboard::stringType, "public.html",
                                                       "public.png"));
    EXPECT_EQ(pasteboard.stringForType("public.png"), std::string("\x89PNG", 4));

    pasteboard.clearContents();
    EXPECT_TRUE(pasteboard.contents().empty());
    EXPECT_EQ(pasteboard.stringForType(Pasteboard::stringType), std::nullopt);
}

// Another application reads the clipboard through Qt's, as one pasting does (on X11 Qt passes
// each request of another client on in the same way). The pasteboard's own reads, the list of
// formats and the marker are no read of the data.
TEST_F(QtPasteboardTest, ReadsOfItsDataByAnotherApplicationAreSeen) {
    using ReadState = Pasteboard::ReadState;
    int reads = 0;
    // Reads are counted only while observation is alive, so it is held for the whole test.
    const auto observation = pasteboard.observeReads([&] { ++reads; });
    EXPECT_EQ(pasteboard.readState(), ReadState::unknown) << "it holds nothing of its own";
    pasteboard.declareTypes({Pasteboard::stringType, "org.nspasteboard.TransientType"});
    pasteboard.setData("🍕", Pasteboard::stringType);
    EXPECT_EQ(pasteboard.readState(), ReadState::unread);

    // None of these counts as a read: the pasteboard's own reads, listing formats, or fetching the
    // marker or the hint.
    EXPECT_EQ(pasteboard.stringForType(Pasteboard::stringType), "🍕");
    EXPECT_EQ(pasteboard.contents().size(), 2u);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(data->hasText());
    EXPECT_TRUE(data->data("org.nspasteboard.TransientType").isEmpty());
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(pasteboard.readState(), ReadState::unread);
    EXPECT_EQ(reads, 0);

    // Fetching the text through Qt's clipboard, as a pasting application does, is the first read.
    // It moves the state to read and fires the observer once.
    EXPECT_EQ(data->text(), QString::fromUtf8("🍕"));
    EXPECT_EQ(pasteboard.readState(), ReadState::read);
    EXPECT_EQ(reads, 1);

    // New data is unread again; once another application has copied its own, or the pasteboard
    // was cleared, it cannot tell.
    pasteboard.declareTypes({Pasteboard::stringType});
    pasteboard.setData("👍", Pasteboard::stringType);
    EXPECT_EQ(pasteboard.readState(), ReadState::unread);
    // Once another writer replaces the data, the state becomes unknown. Clearing also leaves it
    // unknown.
    QGuiApplication::clipboard()->setText("theirs");
    EXPECT_EQ(pasteboard.readState(), ReadState::unknown);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "theirs");
    pasteboard.declareTypes({Pasteboard::stringType});
    pasteboard.clearContents();
    EXPECT_EQ(pasteboard.readState(), ReadState::unknown);
    EXPECT_EQ(reads, 1);

    // Data that outlives its pasteboard on the clipboard is still served.
    {
        // gone and its observation both end at the brace, yet the clipboard still serves "left",
        // and reading it fires no observer.
        QtPasteboard gone;
        const auto unobserved = gone.observeReads([&] { ++reads; });
        gone.declareTypes({Pasteboard::stringType});
        gone.setData("left", Pasteboard::stringType);
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "left");
    EXPECT_EQ(reads, 1);
}

TEST(QtPasteboardTypesTest, PlatformTypesMapToMimeTypesAndBack) {
    EXPECT_EQ(QtPasteboard::mimeTypeOf(Pasteboard::stringType), "text/plain");
    EXPECT_EQ(QtPasteboard::mimeTypeOf("public.rtf"), "text/rtf");
    // A type with no mapping is passed through unchanged as its own MIME type.
    EXPECT_EQ(QtPasteboard::mimeTypeOf("application/x-custom"), "application/x-custom");
    EXPECT_EQ(QtPasteboard::typeOfMimeType("image/png"), "public.png");
    EXPECT_EQ(QtPasteboard::typeOfMimeType("text/plain"), Pasteboard::stringType);
}

using SimPostingTest = testing::SimEditorBackend;

TEST_F(SimPostingTest, PostedKeysReachTheProcessPastEveryHotKeyAndMonitor) {
    editor.setText("ab👍🏽");
    auto action = std::make_shared<HotKeyAction>();
    action->keyCode = KeyCode::deleteKey;
    action->handler = [](const Event&) { return true; };
    // The hot key on Delete would swallow the key, and the global monitor matches every event
    // type. The posted events must pass both, so seen stays 0.
    backend.hotKeys.add(action);
    int seen = 0;
    auto monitor = backend.monitors.addGlobalMonitor(~EventMask{0}, [&](const Event&) { ++seen; });

    const std::int32_t pid = editor.processIdentifier();
    EXPECT_TRUE(backend.poster.postKeyboardEvent(pid, KeyCode::deleteKey, true, 0));
    EXPECT_TRUE(backend.poster.postKeyboardEvent(pid, KeyCode::deleteKey, false, 0));
    // 👍🏽 is two code points, the thumb and a skin-tone modifier, and one Backspace (down then up)
    // removes both.
    EXPECT_EQ(editor.text(), "ab") << "a whole user-perceived character per Backspace";
    EXPECT_EQ(seen, 0);

    backend.pasteboard.declareTypes({Pasteboard::stringType});
    backend.pasteboard.setData("🍕!", Pasteboard::stringType);
    // Command-V with exactly the command flag pastes the pasteboard's string into the editor.
    backend.poster.postKeyboardEvent(pid, KeyCode::v, true, ModifierFlags::command);
    backend.poster.postKeyboardEvent(pid, KeyCode::v, false, ModifierFlags::command);
    EXPECT_EQ(editor.text(), "ab🍕!");
    // Command-V with Shift held is no paste; the flags are exactly those given.
    backend.poster.postKeyboardEvent(pid, KeyCode::v, true,
                                     ModifierFlags::command | ModifierFlags::shift);
    EXPECT_EQ(editor.text(), "ab🍕!");

    backend.desktop.quit(editor);
    // Posting to a process that has quit still reports success, but the last posted record shows
    // it was never received and nothing is frontmost.
    EXPECT_TRUE(backend.poster.postKeyboardEvent(pid, KeyCode::v, true, ModifierFlags::command));
    EXPECT_EQ(editor.text(), "ab🍕!");
    EXPECT_FALSE(backend.poster.posted().back().received);
    EXPECT_EQ(backend.desktop.frontmost(), nullptr);
}

}  // namespace
}  // namespace quillop
