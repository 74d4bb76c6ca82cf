/*
 * Tests the settings window's content on its own, built from the fixture's SettingsEnvironment
 * rather than from the running application. The tests cover the three tabs and their labels and
 * icons, the fixed width with a height that follows the tab, and the fact that only the shown
 * tab's content exists and is rebuilt each time. They also cover the About tab's text, colours,
 * links and update button, and they save pictures of every tab with seeded exceptions. The helper
 * makes application bundles on the simulated desktop with an icon copied from the project's
 * resources, so the Exceptions list has real icons to draw.
 */
#include "settings/settings_view.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "settings/about_settings_view.h"
#include "settings/editable_text.h"
#include "settings/exceptions_settings_view.h"
#include "settings/general_settings_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;

class SettingsWindowContent : public testing::SettingsFixture {
  protected:
    // An application bundle with an icon of its own.
    std::string application(const std::string& name) {
        // The name gives the bundle's file name, display name and identifier; for example, "Mail"
        // gives Mail.app and org.example.Mail.
        const auto path = sim.desktop.makeBundle({name + ".app", name, "org.example." + name});
        fs::create_directories(path / "Contents" / "Resources");
        // The path climbs two levels from the test source directory to reach the resources folder.
        fs::copy_file(fs::path(QUILLOP_TEST_SOURCE_DIR) / ".." / ".." / "resources" / "symbols" /
                          "AppIcon.png",
                      path / "Contents" / "Resources" / "AppIcon.png");
        return path.string();
    }
};

TEST_F(SettingsWindowContent, StartsOnGeneralAndKeepsItsWidthOnEveryTab) {
    SettingsView view(environment, SettingsView::Tabs::general);
    showActive(view);
    QTabWidget* tabs = view.tabView();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Exceptions");
    EXPECT_EQ(tabs->tabText(2), "About");
    // Every tab must carry an icon; a failure prints the tab's index.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
    EXPECT_EQ(view.tab(), SettingsView::Tabs::general);
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_NE(view.general(), nullptr);
    EXPECT_EQ(view.width(), 550);
    const int generalHeight = view.height();

    tabs->setCurrentIndex(1);
    EXPECT_EQ(view.tab(), SettingsView::Tabs::exceptions);
    ASSERT_NE(view.exceptions(), nullptr);
    // Switching to Exceptions discards General's content, so its accessor returns null.
    EXPECT_EQ(view.general(), nullptr) << "only the shown tab has content";
    EXPECT_EQ(view.width(), 550);
    EXPECT_GE(view.exceptions()->height(), 400);

    tabs->setCurrentIndex(2);
    ASSERT_NE(view.about(), nullptr);
    EXPECT_EQ(view.width(), 550);
    EXPECT_LT(view.height(), generalHeight) << "the height follows the selected tab";

    // The About tab's icon: 96 by 96, at least 40 points from every edge of the tab.
    QLabel* icon = view.about()->icon();
    EXPECT_EQ(icon->size(), QSize(96, 96));
    QWidget* page = tabs->currentWidget();
    // The icon's rectangle is mapped into page coordinates so that each margin is measured against
    // the tab's page and not against the tab widget or its bar.
    const QRect inPage(icon->mapTo(page, QPoint(0, 0)), icon->size());
    EXPECT_GE(inPage.left(), 40);
    EXPECT_GE(inPage.top(), 40);
    EXPECT_LE(inPage.right(), page->width() - 40);
    EXPECT_LE(inPage.bottom(), page->height() - 40);

    // A second view on the same environment starts on the tab it is given, whatever the first view
    // now shows.
    SettingsView another(environment, SettingsView::Tabs::general);
    EXPECT_EQ(another.tab(), SettingsView::Tabs::general) << "a new content starts on General";
}

TEST_F(SettingsWindowContent, MakesTheTabContentAfreshEachTimeItIsShown) {
    SettingsView view(environment, SettingsView::Tabs::general);
    GeneralSettingsView* first = view.general();
    // With the stored key removed, the recorder built by returning to General must write the key
    // again; the backslash is what it writes.
    sim.preferences.remove("trigger-key");
    view.setTab(SettingsView::Tabs::about);
    view.setTab(SettingsView::Tabs::general);
    EXPECT_NE(view.general(), first);
    EXPECT_EQ(sim.preferences.storedObject("trigger-key"), PropertyValue(std::string("\\")))
        << "the new recorder stores the key again";
}

TEST_F(SettingsWindowContent, TheAboutTabNamesTheVersionAndOpensItsLinks) {
    SettingsView view(environment, SettingsView::Tabs::about);
    AboutSettingsView* about = view.about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->name()->text(), "Quillop");
    EXPECT_TRUE(about->name()->font().bold());
    EXPECT_EQ(about->name()->font().pixelSize(), 18);
    EXPECT_EQ(about->version()->text(), "Version " QUILLOP_EXPECTED_VERSION);
    EXPECT_EQ(about->credit()->text(), "Made by Brannock");
    const QColor label = about->name()->palette().color(QPalette::WindowText);
    for (QLabel* secondary : {about->version(), about->credit()}) {
        const QColor color = secondary->palette().color(QPalette::WindowText);
        EXPECT_LT(color.alphaF(), 1.0) << secondary->text().toStdString();
        EXPECT_NE(color, label);
    }

    about->feedbackButton()->click();
    about->twitterButton()->click();
    EXPECT_EQ(sim.desktop.openedUrls(),
              (std::vector<std::string>{"mailto:feedback@quillop.app",
                                        "https://twitter.com/quillopapp"}));
    // A string that is not an address opens nothing, so the count stays at the two links above.
    about->openLink("not an address");
    EXPECT_EQ(sim.desktop.openedUrls().size(), 2u);

    // Automatic checks are turned off both in the settings and in the updater, so the click below
    // has to check regardless of that flag.
    sim.settings.checkForUpdatesAutomatically().set(false);
    updater.automatic = false;
    about->checkForUpdatesButton()->click();
    EXPECT_EQ(updater.checks, 1) << "a check now, also with automatic checks off";
    // The updater factory now returns null, so the second click must leave the count at 1.
    updaterCreated = false;
    about->checkForUpdatesButton()->click();
    EXPECT_EQ(updater.checks, 1);
}

TEST_F(SettingsWindowContent, PicturesOfEveryTab) {
    // Two disabled apps and two websites are stored before the view is built, so the Exceptions
    // picture shows filled lists.
    sim.settings.disabledBundlePaths().set({application("TextEdit"), application("Mail")});
    sim.settings.disabledWebsites().set({ExceptionalWebsite{Uuid::random(), "example.com", {}},
                                         ExceptionalWebsite{Uuid::random(), "intranet", {}}});
    SettingsView view(environment, SettingsView::Tabs::general);
    showActive(view);
    const std::pair<SettingsView::Tabs, const char*> tabs[] = {
        {SettingsView::Tabs::general, "settings-general"},
        {SettingsView::Tabs::exceptions, "settings-exceptions"},
        {SettingsView::Tabs::about, "settings-about"}};
    for (const auto& [tab, name] : tabs) {
        view.setTab(tab);
        QApplication::processEvents();
        savePicture(view, name);
    }

    view.setTab(SettingsView::Tabs::exceptions);
    ExceptionsSettingsView* exceptions = view.exceptions();
    ASSERT_EQ(exceptions->appsList()->count(), 2);
    // Mail, although seeded second, is expected in the first row.
    EXPECT_EQ(exceptions->appsList()->item(0)->text(), "Mail");
    ASSERT_EQ(exceptions->websitesTable()->rowCount(), 2);
    // Only the second website, "intranet", is expected to be drawn in red.
    EXPECT_FALSE(exceptions->websiteField(0)->showsInRed());
    EXPECT_TRUE(exceptions->websiteField(1)->showsInRed());
}

}  // namespace
}  // namespace quillop
