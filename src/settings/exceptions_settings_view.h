#pragma once

#include <QWidget>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/values/exceptional_app.h"
#include "app/values/exceptional_website.h"
#include "platform/uuid.h"
#include "settings/setting_binding.h"

class QListWidget;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QUrl;

namespace quillop {

struct SettingsEnvironment;
class EditableText;

// The Exceptions tab: the applications and the websites on which the trigger key is ignored.
// Both lists are the stored settings, shown as they change and written at every edit. The whole
// tab takes dropped application bundles.
class ExceptionsSettingsView : public QWidget {
  public:
    // The focus value of a website row: the row whose field has the keyboard focus.
    using Focusable = std::optional<Uuid>;

    explicit ExceptionsSettingsView(const SettingsEnvironment& environment,
                                    QWidget* parent = nullptr);
    ~ExceptionsSettingsView() override;

    // The stored applications whose bundles open, by name in Unicode scalar order after
    // canonical composition.
    std::vector<ExceptionalApp> apps() const;
    // Chooses an application bundle in a dialog and adds it.
    void addApp();
    void removeSelectedApp();
    // Takes the first of the dropped items; answers whether the drop was taken (always).
    bool handleDrop(const QList<QUrl>& urls);
    void addDroppedApp(const std::optional<std::string>& path,
                       const std::optional<std::string>& error);

    void addWebsite();
    void removeSelectedWebsite();

    const std::optional<ExceptionalApp>& selectedApp() const { return selectedApp_; }
    const std::optional<Uuid>& selectedWebsiteId() const { return selectedWebsiteId_; }
    const Focusable& focusedWebsite() const { return focusedWebsite_; }
    bool isDragging() const { return isDragging_; }

    QListWidget* appsList() const { return appsList_; }
    QPushButton* addAppButton() const { return addApp_; }
    QPushButton* removeAppButton() const { return removeApp_; }
    QTableWidget* websitesTable() const { return websites_; }
    QPushButton* addWebsiteButton() const { return addWebsite_; }
    QPushButton* removeWebsiteButton() const { return removeWebsite_; }
    // The field of the website row at `row`.
    EditableText* websiteField(int row) const;

    // Tall enough to show both sections whole.
    QSize sizeHint() const override;

    // The dialog of the "plus" button: directories only, and of them only application bundles.
    static std::optional<std::string> chooseApplicationBundle(QWidget* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeAppsSection(QWidget* parent);
    QWidget* makeWebsitesSection(QWidget* parent);
    void addAppAt(const std::string& path);
    void showApps();
    void showWebsites();
    EditableText* makeWebsiteCell(const Uuid& id);
    void showWebsiteSelection();
    void setFocusedWebsite(const Focusable& focus);
    int rowOf(const Uuid& id) const;
    void setDragging(bool dragging);

    const SettingsEnvironment& environment_;
    SettingBinding<std::set<std::string>> disabledBundlePaths_;
    SettingBinding<std::vector<ExceptionalWebsite>> disabledWebsites_;
    Focusable focusedWebsite_;
    std::optional<Uuid> selectedWebsiteId_;
    std::optional<ExceptionalApp> selectedApp_;
    bool isDragging_ = false;
    // Set while focus changes in the rows' fields are Qt's own doing, not the user's.
    bool ignoresCellFocus_ = false;

    std::vector<ExceptionalApp> shownApps_;
    std::vector<Uuid> rowIds_;
    QScrollArea* scroll_ = nullptr;
    QWidget* dropFrame_ = nullptr;
    QListWidget* appsList_ = nullptr;
    QPushButton* addApp_ = nullptr;
    QPushButton* removeApp_ = nullptr;
    QTableWidget* websites_ = nullptr;
    QPushButton* addWebsite_ = nullptr;
    QPushButton* removeWebsite_ = nullptr;
};

}  // namespace quillop
