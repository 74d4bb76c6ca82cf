/*
 * Tests the website list in the exceptions settings view against the stored disabled-websites
 * setting. It covers adding a row with the plus button, editing text in each row's field, dropping
 * an edit with Escape, showing invalid entries in red, removing rows with the minus button or
 * Delete, and telling apart rows whose texts are the same. The fixture reads and writes the
 * setting directly through `sim.settings`, so a test can seed rows before it builds the view and
 * can compare what the view stored. Typing goes through `type`, which drains the main queue before
 * the caller asserts.
 */
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "settings/editable_text.h"
#include "settings/exceptions_settings_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

class ExceptionsWebsites : public testing::SettingsFixture {
  protected:
    // Fetches the list again on every call, so a copy taken before an edit keeps the old values
    // for comparison.
    std::vector<ExceptionalWebsite> stored() const { return sim.settings.disabledWebsites().get(); }
    // Reduces the stored websites to their entry texts in stored order, so a whole list can be
    // compared in one expectation.
    std::vector<std::string> entries() const {
        std::vector<std::string> texts;
        for (const auto& website : stored()) texts.push_back(website.entry);
        return texts;
    }
    void store(const std::vector<std::string>& texts) {
        std::vector<ExceptionalWebsite> websites;
        // Every seeded website gets a fresh random identifier and the same creation date, so two
        // equal texts still make two distinct websites.
        for (const auto& text : texts) websites.push_back({Uuid::random(), text, Date{100}});
        sim.settings.disabledWebsites().set(websites);
    }
    static int selectedRow(const ExceptionsSettingsView& view) {
        const auto rows = view.websitesTable()->selectionModel()->selectedRows();
        // Gives the first selected row's index, or -1 when no row is selected.
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Types `text` into `field`, key by key, then presses `end`.
    void type(EditableText* field, const QString& text, Qt::Key end) {
        for (const QChar character : text) {
            // The event carries the character as its text with no key code, so any character,
            // including non-ASCII ones, reaches the field as typed text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &press);
        }
        QTest::keyClick(field, end);
        // The view reacts to the closing key through queued work, such as storing the text or
        // moving focus, so the queue must run before anything is checked.
        runMainQueue();
    }
};

TEST_F(ExceptionsWebsites, PlusAddsAFocusedRowThatReturnStores) {
    ExceptionsSettingsView view(environment);
    showActive(view);
    view.addWebsiteButton()->click();
    // The plus button stores a new empty entry at once, before anything is typed.
    ASSERT_EQ(stored().size(), 1u);
    const ExceptionalWebsite added = stored()[0];
    EXPECT_EQ(added.entry, "");
    EXPECT_EQ(view.websitesTable()->rowCount(), 1);
    // Selecting and focusing the new row happen only after the main queue runs.
    runMainQueue();
    EXPECT_EQ(view.selectedWebsiteId(), added.id);
    EXPECT_EQ(view.focusedWebsite(), added.id);
    EXPECT_EQ(selectedRow(view), 0);
    EditableText* field = view.websiteField(0);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->showsInRed()) << "an entry being edited shows in the label colour";

    // Return stores the text into the same website: its identifier and creation date are kept and
    // no second website appears.
    type(field, "example.com", Qt::Key_Return);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].entry, "example.com");
    EXPECT_EQ(stored()[0].id, added.id);
    EXPECT_EQ(stored()[0].createdAt, added.createdAt);
}

TEST_F(ExceptionsWebsites, EscapeThrowsTheEditAwayAndLeavingKeepsItUnstored) {
    store({"example.com"});
    ExceptionsSettingsView view(environment);
    showActive(view);
    EditableText* field = view.websiteField(0);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(selectedRow(view), 0) << "a click into the field selects its row";
    // Escape puts back the stored text and drops the focus, and the typed "x" is never stored.
    type(field, "x", Qt::Key_Escape);
    EXPECT_EQ(field->text(), "example.com");
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(view.focusedWebsite(), std::nullopt);
    EXPECT_EQ(entries(), (std::vector<std::string>{"example.com"}));

    // Tab away: the typed text stays in the field, unstored.
    QTest::mouseClick(field, Qt::LeftButton);
    type(field, "x", Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), "example.comx");
    EXPECT_EQ(entries(), (std::vector<std::string>{"example.com"}));
}

TEST_F(ExceptionsWebsites, InvalidEntriesShowInRedOnceTheirFieldLosesTheFocus) {
    ExceptionsSettingsView view(environment);
    showActive(view);
    view.addWebsiteButton()->click();
    runMainQueue();
    EditableText* field = view.websiteField(0);
    // Escape on the new empty entry keeps the empty entry stored, and it shows in red once it is
    // no longer focused.
    type(field, "", Qt::Key_Escape);
    EXPECT_EQ(entries(), (std::vector<std::string>{""})) << "the empty entry stays stored";
    EXPECT_TRUE(field->showsInRed());
    EXPECT_EQ(selectedRow(view), 0);

    const struct {
        const char* text;
        bool red;
    } edits[] = {{"localhost", true},
                 {"b\u00fccher.de", true},
                 {"a.b", false},
                 {"a b.c", true},
                 {"1.2.3.4", false}};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.text);
        QTest::mouseClick(field, Qt::LeftButton);
        // Selecting all first makes the typed text replace the whole entry instead of being
        // appended to it.
        field->selectAll();
        type(field, QString::fromUtf8(edit.text), Qt::Key_Return);
        EXPECT_FALSE(field->showsInRed()) << "focused";
        // Moving the focus to the table is what makes the red marking apply.
        view.websitesTable()->setFocus();
        EXPECT_EQ(field->showsInRed(), edit.red);
        EXPECT_EQ(entries(), (std::vector<std::string>{edit.text})) << "stored all the same";
    }

    // The row stays selected through all the edits, so minus removes it and leaves the list empty.
    view.removeWebsiteButton()->click();
    EXPECT_TRUE(stored().empty());
}

TEST_F(ExceptionsWebsites, MinusSelectsTheFollowingRowOrNone) {
    store({"a.com", "b.com", "c.com"});
    ExceptionsSettingsView view(environment);
    showActive(view);
    // With no row selected, minus removes nothing.
    view.removeWebsiteButton()->click();
    EXPECT_EQ(stored().size(), 3u) << "nothing selected";

    view.websitesTable()->selectRow(1);
    const Uuid third = stored()[2].id;
    // Removing row 1 of three selects the row that followed it, which now sits at index 1.
    view.removeWebsiteButton()->click();
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.com", "c.com"}));
    EXPECT_EQ(view.selectedWebsiteId(), third);
    EXPECT_EQ(selectedRow(view), 1);

    // Removing the last row leaves no selection, because no row follows it. A further minus then
    // removes nothing.
    view.removeWebsiteButton()->click();
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.com"}));
    EXPECT_EQ(selectedRow(view), -1) << "the last row went";
    view.removeWebsiteButton()->click();
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.com"}));

    // The Delete key on the table does the same.
    view.websitesTable()->selectRow(0);
    view.websitesTable()->setFocus();
    QTest::keyClick(view.websitesTable(), Qt::Key_Delete);
    EXPECT_TRUE(stored().empty());
    // A minus click on an empty list must not fail.
    view.removeWebsiteButton()->click();
}

TEST_F(ExceptionsWebsites, RowsAreToldApartByIdentifier) {
    store({"same.com", "same.com"});
    ExceptionsSettingsView view(environment);
    showActive(view);
    ASSERT_EQ(view.websitesTable()->rowCount(), 2);
    QTest::mouseClick(view.websiteField(1), Qt::LeftButton);
    // Only the clicked second row changes, even though both texts were the same.
    type(view.websiteField(1), "x", Qt::Key_Return);
    EXPECT_EQ(entries(), (std::vector<std::string>{"same.com", "same.comx"}));

    // A field keeps what is typed in it while other rows change.
    QTest::mouseClick(view.websiteField(1), Qt::LeftButton);
    // keyClicks sends no Return, so the typed "y" stays in the field and is not stored.
    QTest::keyClicks(view.websiteField(1), "y");
    EditableText* second = view.websiteField(1);
    const auto websites = stored();
    // Storing only the second website from outside the view removes the first row. The second row
    // keeps its field widget, which is now at row 0, together with its unstored text "same.comxy".
    sim.settings.disabledWebsites().set({websites[1]});
    ASSERT_EQ(view.websitesTable()->rowCount(), 1);
    EXPECT_EQ(view.websiteField(0), second);
    EXPECT_EQ(second->text(), "same.comxy");
}

}  // namespace
}  // namespace quillop
