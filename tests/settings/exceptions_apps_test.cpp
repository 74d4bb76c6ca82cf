#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <functional>

#include "settings/exceptions_settings_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;

class ExceptionsApps : public testing::SettingsFixture {
  protected:
    std::string bundle(const std::string& name) {
        return sim.desktop
            .makeBundle({name + ".app", name, "org.example." + std::to_string(next++)})
            .string();
    }
    static QStringList names(const ExceptionsSettingsView& view) {
        QStringList shown;
        for (int i = 0; i < view.appsList()->count(); ++i)
            shown << view.appsList()->item(i)->text();
        return shown;
    }
    std::set<std::string> stored() const { return sim.settings.disabledBundlePaths().get(); }
    // Drops `urls` on `target`, as a drag from a file manager ends.
    void drop(QWidget& target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropped);
        runMainQueue();
    }
    // Answers the next modal file dialog: chooses each of `paths` in turn, then cancels.
    void answerDialog(std::vector<std::string> paths) {
        QTimer::singleShot(0, [paths] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            for (const auto& path : paths) {
                dialog->selectFile(QString::fromStdString(path));
                // As the Open button does.
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                if (!dialog->isVisible()) return;
            }
            dialog->reject();
        });
    }

    int next = 0;
};

TEST_F(ExceptionsApps, ListsTheStoredApplicationsInPlainTextOrder) {
    ExceptionsSettingsView view(environment);
    EXPECT_EQ(view.appsList()->count(), 0);
    view.removeAppButton()->click();
    QTest::keyClick(view.appsList(), Qt::Key_Backspace);
    EXPECT_TRUE(stored().empty());

    // Upper case before lower case; names that differ only by composition sort as composed.
    sim.settings.disabledBundlePaths().set({bundle("Tiller"), bundle("anvil"), bundle("Mallet"),
                                            bundle("Zebra"), bundle("\u00c9clair"),
                                            bundle("E\u0301toile")});
    EXPECT_EQ(names(view),
              (QStringList{"Mallet", "Tiller", "Zebra", "anvil", "\u00c9clair", "E\u0301toile"}));

    // A stored bundle that is gone, or no application, is left out and stays stored.
    const auto gone = bundle("Gone");
    fs::remove_all(gone);
    const auto plugin = sim.desktop.makeBundle({"Filter.bundle", "Filter", std::nullopt}).string();
    auto paths = stored();
    paths.insert({gone, plugin});
    sim.settings.disabledBundlePaths().set(paths);
    EXPECT_EQ(view.appsList()->count(), 6);
    EXPECT_EQ(stored().size(), 8u);
}

TEST_F(ExceptionsApps, RemovesTheSelectedApplication) {
    const auto mallet = bundle("Mallet");
    const auto tiller = bundle("Tiller");
    sim.settings.disabledBundlePaths().set({mallet, tiller});
    ExceptionsSettingsView view(environment);
    showActive(view);

    view.appsList()->setCurrentRow(1);
    ASSERT_TRUE(view.selectedApp());
    EXPECT_EQ(view.selectedApp()->name, "Tiller");
    view.removeAppButton()->click();
    EXPECT_EQ(stored(), (std::set<std::string>{mallet}));
    EXPECT_EQ(names(view), (QStringList{"Mallet"}));
    EXPECT_TRUE(view.appsList()->selectedItems().isEmpty());
    view.removeAppButton()->click();
    EXPECT_EQ(stored(), (std::set<std::string>{mallet})) << "its path is no longer stored";

    view.appsList()->setCurrentRow(0);
    view.appsList()->setFocus();
    QTest::keyClick(view.appsList(), Qt::Key_Delete);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ExceptionsApps, RemovesNothingThatIsNotSelected) {
    const auto anvil = bundle("Anvil");
    const auto mallet = bundle("Mallet");
    sim.settings.disabledBundlePaths().set({anvil, mallet});
    const std::set<std::string> both{anvil, mallet};
    ExceptionsSettingsView view(environment);
    showActive(view);
    QListWidget* list = view.appsList();
    // The two ways the list takes the keyboard focus: Tab, and a click below its rows.
    const std::function<void()> focusings[] = {
        [list] { list->setFocus(Qt::TabFocusReason); },
        [list] {
            const QRect last = list->visualItemRect(list->item(list->count() - 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(last.center().x(), last.bottom() + 20));
        },
    };
    for (const auto& focus : focusings) {
        list->clearFocus();
        focus();
        ASSERT_TRUE(list->hasFocus());
        ASSERT_TRUE(list->selectedItems().isEmpty());
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_Backspace);
        view.removeAppButton()->click();
        EXPECT_EQ(stored(), both);
        EXPECT_FALSE(view.selectedApp());
    }
}

TEST_F(ExceptionsApps, AnApplicationThatComesBackIsNotSelected) {
    const auto mallet = bundle("Mallet");
    const auto tiller = bundle("Tiller");
    sim.settings.disabledBundlePaths().set({mallet, tiller});
    ExceptionsSettingsView view(environment);
    showActive(view);
    view.appsList()->setCurrentRow(1);
    view.removeAppButton()->click();
    ASSERT_EQ(stored(), (std::set<std::string>{mallet}));

    // Disabled again, as the status menu does.
    sim.settings.disabledBundlePaths().set({mallet, tiller});
    EXPECT_EQ(names(view), (QStringList{"Mallet", "Tiller"}));
    EXPECT_TRUE(view.appsList()->selectedItems().isEmpty());
    view.removeAppButton()->click();
    view.appsList()->setFocus();
    QTest::keyClick(view.appsList(), Qt::Key_Delete);
    EXPECT_EQ(stored(), (std::set<std::string>{mallet, tiller}));
}

TEST_F(ExceptionsApps, FollowsTheStatusMenuAndKeepsTheSelection) {
    const auto mallet = bundle("Mallet");
    ExceptionsSettingsView view(environment);
    sim.settings.disabledBundlePaths().set({mallet});
    EXPECT_EQ(names(view), (QStringList{"Mallet"}));
    view.appsList()->setCurrentRow(0);
    sim.settings.disabledBundlePaths().set({mallet, bundle("Anvil")});
    EXPECT_EQ(names(view), (QStringList{"Anvil", "Mallet"}));
    ASSERT_EQ(view.appsList()->selectedItems().size(), 1);
    EXPECT_EQ(view.appsList()->selectedItems().first()->text(), "Mallet");
}

TEST_F(ExceptionsApps, AddsAnApplicationChosenInTheDialogOnce) {
    const auto mallet = bundle("Mallet");
    const auto folder = sim.directory.path() / "Documents";
    fs::create_directories(folder);
    ExceptionsSettingsView view(environment);
    showActive(view);

    // A plain folder is opened, not chosen.
    answerDialog({folder.string()});
    view.addAppButton()->click();
    EXPECT_TRUE(stored().empty());

    answerDialog({mallet});
    view.addAppButton()->click();
    answerDialog({mallet});
    view.addAppButton()->click();
    EXPECT_EQ(stored(), (std::set<std::string>{mallet}));
    EXPECT_EQ(names(view), (QStringList{"Mallet"}));
}

TEST_F(ExceptionsApps, TakesTheFirstDroppedBundleAnywhereOnTheTab) {
    const auto mallet = bundle("Mallet");
    const auto anvil = bundle("Anvil");
    const auto document = sim.directory.path() / "notes.txt";
    std::ofstream(document) << "notes";
    ExceptionsSettingsView view(environment);
    showActive(view);

    drop(view, {QUrl::fromLocalFile(QString::fromStdString(document.string()))});
    EXPECT_EQ(sim.output.take(), (std::vector<std::string>{"not a bundle"}));
    drop(view, {QUrl::fromLocalFile(QString::fromStdString(sim.directory.path().string()))});
    EXPECT_EQ(sim.output.take(), (std::vector<std::string>{"not a bundle"}));
    // A web address is no drop at all; handed in, it fails to load as a file.
    const QUrl web(QStringLiteral("https://example.com/Mallet.app"));
    drop(view, {web});
    EXPECT_TRUE(sim.output.take().empty());
    EXPECT_TRUE(view.handleDrop({web}));
    runMainQueue();
    const auto lines = sim.output.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("is not a file"), std::string::npos) << lines[0];
    EXPECT_TRUE(stored().empty());

    // Two at once: only the first; then the same one again.
    drop(view, {QUrl::fromLocalFile(QString::fromStdString(mallet)),
                QUrl::fromLocalFile(QString::fromStdString(anvil))});
    drop(*view.appsList()->parentWidget(),
         {QUrl::fromLocalFile(QString::fromStdString(mallet + "/"))});
    EXPECT_EQ(stored(), (std::set<std::string>{mallet}));
    EXPECT_TRUE(sim.output.take().empty());
}

TEST_F(ExceptionsApps, OutlinesTheTabWhileAFileIsDraggedOverIt) {
    ExceptionsSettingsView view(environment);
    view.resize(550, 400);
    showActive(view);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
    QDragEnterEvent enter(view.rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.isDragging());

    const QImage picture = view.grab().toImage();
    const QColor accent = view.palette().color(QPalette::Highlight);
    for (const QPoint& point : {QPoint(1, 200), QPoint(275, 2), QPoint(548, 200), QPoint(275, 397)})
        EXPECT_EQ(picture.pixelColor(point), accent) << point.x() << "," << point.y();
    EXPECT_NE(picture.pixelColor(QPoint(6, 200)), accent) << "4 points wide";
    savePicture(view, "settings-exceptions-dragging");

    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isDragging());
    EXPECT_NE(view.grab().toImage().pixelColor(QPoint(1, 200)), accent);
}

TEST_F(ExceptionsApps, LightsUpOnlyForDraggedFiles) {
    ExceptionsSettingsView view(environment);
    view.resize(550, 400);
    showActive(view);
    const QColor accent = view.palette().color(QPalette::Highlight);
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp"));
    const struct {
        QList<QUrl> urls;
        bool lights;
    } cases[] = {
        {{file}, true},
        {{QUrl(QStringLiteral("https://example.com/Mallet.app"))}, false},
        {{QUrl(QStringLiteral("mailto:someone@example.com"))}, false},
        {{file, QUrl(QStringLiteral("https://example.com/"))}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urls.first().toString().toStdString());
        QMimeData data;
        data.setUrls(c.urls);
        QDragEnterEvent enter(view.rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        EXPECT_EQ(enter.isAccepted(), c.lights);
        EXPECT_EQ(view.isDragging(), c.lights);
        EXPECT_EQ(view.grab().toImage().pixelColor(QPoint(1, 200)) == accent, c.lights);
        QDragLeaveEvent leave;
        QApplication::sendEvent(&view, &leave);
    }
}

}  // namespace
}  // namespace quillop
