/*
 * Shows and edits two stored lists: the bundle paths of applications in which the trigger key is
 * disabled, and the disabled websites. Each list is held in an observed value built with the main
 * run loop and a callback that rebuilds its view, showApps or showWebsites. Every edit reads a
 * copy, changes it and sets it back, so the views change only through those callbacks. Selection
 * and focus are kept as a path or an id rather than a row index, so they survive rebuilds.
 * Applications also arrive by dropping files on the tab.
 */
#include "settings/exceptions_settings_view.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/values/bundle_values.h"
#include "app/values/settings_keys.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/run_loop.h"
#include "settings/editable_text.h"
#include "settings/form_section.h"
#include "settings/settings_environment.h"
#include "settings/symbol_images.h"

namespace quillop {

namespace {

// This is the outline's pen width; paintEvent insets the rectangle by half of it.
constexpr int dropFrameWidth = 4;
constexpr int appIconSide = 32;

// Plain text order: UTF-8 bytes compare as the Unicode scalars they encode.
std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If the normalizer cannot be obtained or fails, the raw text becomes the sort key, so sorting
    // still works on unnormalized bytes.
    if (U_FAILURE(status)) return text;
    icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

// The 4-point outline in the accent colour over the whole tab while a file is dragged over it.
class DropFrame : public QWidget {
  public:
    explicit DropFrame(QWidget* parent) : QWidget(parent) {
        // The overlay lies on top of the whole tab, so it must let clicks pass through to the list
        // and table beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setShown(bool shown) {
        shown_ = shown;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!shown_) return;
        QPainter painter(this);
        // A pen is centred on the rectangle's edge, so insetting by 2 keeps the whole 4-pixel
        // stroke inside the widget.
        const int half = dropFrameWidth / 2;
        painter.setPen(QPen(palette().color(QPalette::Highlight), dropFrameWidth));
        painter.drawRect(rect().adjusted(half, half, -half, -half));
    }

  private:
    bool shown_ = false;
};

// Chooses directories, and accepts only application bundles: opening any other directory goes
// into it.
class ApplicationDialog : public QFileDialog {
  public:
    explicit ApplicationDialog(QWidget* parent)
        : QFileDialog(parent, QStringLiteral("Choose an Application")) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        // A chosen directory that does not end in ".app" is opened in place and the dialog stays
        // up. For example, "/Applications" is entered, while "/Applications/Foo.app", or an empty
        // selection, accepts.
        if (!chosen.isEmpty() && !chosen.first().endsWith(QStringLiteral(".app"))) {
            setDirectory(chosen.first());
            return;
        }
        QFileDialog::accept();
    }
};

// A bundle path as the bundle itself reports it: without a trailing separator.
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Every trailing slash is stripped except a lone "/". For example, "/Apps/X.app//" becomes
    // "/Apps/X.app", and "/" stays "/".
    return path;
}

QPushButton* symbolButton(const char* symbol, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(symbolIcon(QString::fromUtf8(symbol)));
    button->setToolTip(tip);
    button->setAutoDefault(false);
    // The fixed size makes the plus and minus buttons match, however wide their icons are.
    button->setFixedSize(28, 22);
    return button;
}

QWidget* controlGroup(QPushButton* plus, QPushButton* minus, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(plus);
    row->addWidget(minus);
    // The stretch keeps the two buttons together at the left.
    row->addStretch(1);
    return group;
}

// Only key presses count; key releases and other event types return false and go to normal
// handling.
bool isDeleteCommand(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

}  // namespace

// The observed values are built before the body creates appsList_ and websites_. The first fill
// therefore comes from the explicit showApps and showWebsites calls at the end of the body.
ExceptionsSettingsView::ExceptionsSettingsView(const SettingsEnvironment& environment,
                                               QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      disabledBundlePaths_(environment.settings.disabledBundlePaths(),
                           *environment.platform.mainRunLoop,
                           [this](const std::set<std::string>&) { showApps(); }),
      disabledWebsites_(environment.settings.disabledWebsites(), *environment.platform.mainRunLoop,
                        [this](const std::vector<ExceptionalWebsite>&) { showWebsites(); }) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // The vertical bar is always shown, so sizeHint can count its width without depending on the
    // content's height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);
    form->addWidget(makeAppsSection(content));
    form->addWidget(makeWebsitesSection(content));
    form->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_);
    // The frame is created after the scroll area and raised so it paints above it. resizeEvent
    // keeps it covering the whole view.
    dropFrame_ = new DropFrame(this);
    dropFrame_->raise();
    showApps();
    showWebsites();
}

ExceptionsSettingsView::~ExceptionsSettingsView() {
    // The children's last focus changes must not reach the view.
    ignoresCellFocus_ = true;
    // Deleting the scroll area here destroys the list, table and fields while this object's
    // members still exist. Left to QWidget's destructor, those children would be destroyed after
    // the members are gone.
    appsList_->removeEventFilter(this);
    websites_->removeEventFilter(this);
    delete scroll_;
}

QWidget* ExceptionsSettingsView::makeAppsSection(QWidget* parent) {
    auto* section = new FormSection(parent);
    const auto& bundle = environment_.platform.mainBundle;
    const QString name = bundle ? QString::fromStdString(appName(*bundle)) : QString();
    section->rows()->addWidget(new QLabel(
        QStringLiteral("Disable ") + name + QStringLiteral("'s trigger key in these apps:"),
        section));
    appsList_ = new QListWidget(section);
    appsList_->setSelectionMode(QAbstractItemView::SingleSelection);
    appsList_->setIconSize(QSize(appIconSide, appIconSide));
    appsList_->setFixedHeight(120);
    appsList_->installEventFilter(this);
    // The selection, not the current row: Qt makes a row current without selecting it when the
    // list takes the focus.
    connect(appsList_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = appsList_->selectedItems();
        if (selected.isEmpty()) {
            selectedApp_.reset();
            return;
        }
        const int row = appsList_->row(selected.first());
        // The bounds check ignores a row that has no matching record in shownApps_.
        if (row >= 0 && row < static_cast<int>(shownApps_.size())) selectedApp_ = shownApps_[row];
    });
    section->rows()->addWidget(appsList_);
    addApp_ = symbolButton("plus", QStringLiteral("Add an application"), section);
    removeApp_ = symbolButton("minus", QStringLiteral("Remove the selected application"), section);
    connect(addApp_, &QPushButton::clicked, this, [this] { addApp(); });
    connect(removeApp_, &QPushButton::clicked, this, [this] { removeSelectedApp(); });
    section->rows()->addWidget(controlGroup(addApp_, removeApp_, section));
    return section;
}

QWidget* ExceptionsSettingsView::makeWebsitesSection(QWidget* parent) {
    auto* section = new FormSection(parent);
    const auto& bundle = environment_.platform.mainBundle;
    const QString name = bundle ? QString::fromStdString(appName(*bundle)) : QString();
    section->rows()->addWidget(new QLabel(
        QStringLiteral("Disable ") + name + QStringLiteral("'s trigger key in these websites:"),
        section));
    websites_ = new QTableWidget(0, 1, section);
    websites_->setHorizontalHeaderLabels({QStringLiteral("Domain e.g. example.com")});
    websites_->horizontalHeader()->setStretchLastSection(true);
    websites_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    websites_->horizontalHeader()->setSectionsClickable(false);
    websites_->verticalHeader()->hide();
    websites_->setSelectionMode(QAbstractItemView::SingleSelection);
    websites_->setSelectionBehavior(QAbstractItemView::SelectRows);
    websites_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    websites_->setSortingEnabled(false);
    websites_->setShowGrid(false);
    websites_->setFixedHeight(130);
    websites_->installEventFilter(this);
    connect(websites_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = websites_->selectionModel()->selectedRows();
        // An empty selection leaves selectedWebsiteId_ unchanged, so a selection cleared by the
        // table itself is not taken as the user's choice.
        if (rows.isEmpty()) return;
        const int row = rows.first().row();
        if (row >= 0 && row < static_cast<int>(rowIds_.size())) selectedWebsiteId_ = rowIds_[row];
    });
    section->rows()->addWidget(websites_);
    addWebsite_ = symbolButton("plus", QStringLiteral("Add a website"), section);
    removeWebsite_ = symbolButton("minus", QStringLiteral("Remove the selected website"), section);
    connect(addWebsite_, &QPushButton::clicked, this, [this] { addWebsite(); });
    connect(removeWebsite_, &QPushButton::clicked, this, [this] { removeSelectedWebsite(); });
    section->rows()->addWidget(controlGroup(addWebsite_, removeWebsite_, section));
    return section;
}

QSize ExceptionsSettingsView::sizeHint() const {
    const QSize content = scroll_->widget()->sizeHint();
    // The width adds the always-shown scroll bar, so the content is not squeezed under it.
    return {content.width() + scroll_->verticalScrollBar()->sizeHint().width(), content.height()};
}

std::vector<ExceptionalApp> ExceptionsSettingsView::apps() const {
    std::vector<std::pair<std::string, ExceptionalApp>> named;
    // Without a workspace no application can be described, so the list shows nothing.
    if (!environment_.platform.workspace) return {};
    for (const auto& path : disabledBundlePaths_.get()) {
        auto bundle = Bundle::open(path);
        // A stored path that no longer opens as a bundle, or cannot be described, is left out of
        // the view but stays stored.
        if (!bundle) continue;
        auto app = ExceptionalApp::fromBundle(*bundle, *environment_.platform.workspace);
        if (!app) continue;
        std::string key = composed(app->name);
        named.emplace_back(std::move(key), std::move(*app));
    }
    // Sorting by the NFC form puts a decomposed and a precomposed "é" side by side. The sort is
    // stable, so equal names keep the set's path order.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ExceptionalApp> sorted;
    sorted.reserve(named.size());
    for (auto& [key, app] : named) sorted.push_back(std::move(app));
    return sorted;
}

void ExceptionsSettingsView::showApps() {
    // Only a row that stays in the list keeps its selection: an application that was removed
    // and comes back is a new record, not the selected one.
    const bool selectionShown = !appsList_->selectedItems().isEmpty();
    shownApps_ = apps();
    // Signals are blocked so that clear and setCurrentRow do not fire itemSelectionChanged, which
    // would reset selectedApp_ to nothing.
    const QSignalBlocker blocker(appsList_);
    appsList_->clear();
    const QIcon generic = style()->standardIcon(QStyle::SP_FileIcon);
    int selectedRow = -1;
    for (std::size_t i = 0; i < shownApps_.size(); ++i) {
        const auto& app = shownApps_[i];
        QPixmap icon = pixmapForImage(app.icon, QSize(appIconSide, appIconSide));
        auto* item = new QListWidgetItem(icon.isNull() ? generic : QIcon(icon),
                                         QString::fromStdString(app.name), appsList_);
        item->setToolTip(QString::fromStdString(app.path));
        // Icons are fetched afresh, so a row keeps its selection by its path.
        if (selectionShown && selectedApp_ && selectedApp_->path == app.path) {
            selectedRow = static_cast<int>(i);
            // The fresh record replaces the old one, so the selection holds the icon and name just
            // read.
            selectedApp_ = app;
        }
    }
    // In single-selection mode, setCurrentRow also selects the row. With no match, no row is
    // selected and removeSelectedApp does nothing.
    if (selectedRow >= 0) appsList_->setCurrentRow(selectedRow);
}

void ExceptionsSettingsView::addApp() {
    if (const auto chosen = chooseApplicationBundle(this)) addAppAt(*chosen);
}

std::optional<std::string> ExceptionsSettingsView::chooseApplicationBundle(QWidget* parent) {
    ApplicationDialog dialog(parent);
    // Cancelling or an empty selection gives nullopt. Otherwise the first chosen path is returned
    // as is; addAppAt strips its trailing slashes.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

void ExceptionsSettingsView::addAppAt(const std::string& path) {
    if (!environment_.platform.workspace) return;
    auto bundle = Bundle::open(withoutTrailingSeparator(path));
    if (!bundle) return;
    auto app = ExceptionalApp::fromBundle(*bundle, *environment_.platform.workspace);
    if (!app) return;
    auto paths = disabledBundlePaths_.get();
    // The path stored is the one the bundle reports, not the chosen one. Adding an application
    // already in the set leaves it unchanged but still sets it.
    paths.insert(app->path);
    disabledBundlePaths_.set(paths);
}

void ExceptionsSettingsView::removeSelectedApp() {
    // A selection whose row has gone names no application in the list.
    if (!selectedApp_ || appsList_->selectedItems().isEmpty()) return;
    auto paths = disabledBundlePaths_.get();
    paths.erase(selectedApp_->path);
    disabledBundlePaths_.set(paths);
}

bool ExceptionsSettingsView::handleDrop(const QList<QUrl>& urls) {
    // Only the first URL is used. The result is always true, so even an empty or non-file drop is
    // accepted.
    if (urls.isEmpty()) return true;
    const QUrl url = urls.first();
    std::optional<std::string> path;
    std::optional<std::string> error;
    if (url.isLocalFile()) {
        path = url.toLocalFile().toStdString();
    } else {
        // The message embeds the URL's string form; addDroppedApp writes it to the output.
        error = "The dropped item \xe2\x80\x9c" + url.toString().toStdString() +
                "\xe2\x80\x9d is not a file.";
    }
    // The work runs later on the main run loop, after the drop event has returned. The QPointer
    // skips it if the view is destroyed in between.
    QPointer self(this);
    environment_.platform.mainRunLoop->post([self, path, error] {
        if (self) self->addDroppedApp(path, error);
    });
    return true;
}

void ExceptionsSettingsView::addDroppedApp(const std::optional<std::string>& path,
                                           const std::optional<std::string>& error) {
    // An error takes precedence over the path; with neither, nothing happens.
    if (error) {
        environment_.platform.output->line(*error);
        return;
    }
    if (!path) return;
    std::optional<ExceptionalApp> app;
    // When there is no workspace, an openable bundle is also reported as "not a bundle".
    if (auto bundle = Bundle::open(withoutTrailingSeparator(*path));
        bundle && environment_.platform.workspace)
        app = ExceptionalApp::fromBundle(*bundle, *environment_.platform.workspace);
    if (!app) {
        environment_.platform.output->line("not a bundle");
        return;
    }
    auto paths = disabledBundlePaths_.get();
    paths.insert(app->path);
    disabledBundlePaths_.set(paths);
}

int ExceptionsSettingsView::rowOf(const Uuid& id) const {
    auto found = std::find(rowIds_.begin(), rowIds_.end(), id);
    // This is a linear search of the shown ids, giving -1 when the id has no row.
    return found == rowIds_.end() ? -1 : static_cast<int>(found - rowIds_.begin());
}

EditableText* ExceptionsSettingsView::websiteField(int row) const {
    // The result is null for a row whose cell is not an EditableText.
    return dynamic_cast<EditableText*>(websites_->cellWidget(row, 0));
}

EditableText* ExceptionsSettingsView::makeWebsiteCell(const Uuid& id) {
    // Every binding looks its entry up by id when called, so a field stays correct after rows
    // above it are inserted or removed.
    auto findEntry = [this, id]() -> std::optional<ExceptionalWebsite> {
        for (const auto& website : disabledWebsites_.get())
            if (website.id == id) return website;
        return std::nullopt;
    };
    ViewBinding<std::string> text{[findEntry] {
                                      auto website = findEntry();
                                      return website ? website->entry : std::string();
                                  },
                                  [this, id](const std::string& value) {
                                      auto websites = disabledWebsites_.get();
                                      auto found = std::find_if(
                                          websites.begin(), websites.end(),
                                          [&](const ExceptionalWebsite& w) { return w.id == id; });
                                      // An entry removed while its field was still being edited is
                                      // not re-created by a late commit.
                                      if (found == websites.end()) return;
                                      found->entry = value;
                                      disabledWebsites_.set(websites);
                                  }};
    ViewBinding<bool> isSelected{[this, id] { return selectedWebsiteId_ == id; },
                                 [this, id](const bool& value) {
                                     // False is ignored, so losing the focus never clears the
                                     // selection. Writes during a rebuild are dropped too.
                                     if (!value || ignoresCellFocus_) return;
                                     selectedWebsiteId_ = id;
                                     showWebsiteSelection();
                                 }};
    ViewBinding<bool> isValid{[findEntry] {
                                  auto website = findEntry();
                                  return website && website->isValid();
                              },
                              [](const bool&) {}};
    ViewBinding<bool> isFocused{[this, id] { return focusedWebsite_ == id; },
                                [this, id](const bool& value) {
                                    if (!ignoresCellFocus_)
                                        setFocusedWebsite(value ? Focusable(id) : std::nullopt);
                                }};
    // The field is created without a parent; setCellWidget gives the table ownership of it.
    return new EditableText(std::move(text), std::move(isSelected), std::move(isValid),
                            std::move(isFocused));
}

void ExceptionsSettingsView::showWebsites() {
    const auto websites = disabledWebsites_.get();
    // Removing a row moves the table's own selection and can move the focus into another row's
    // field; neither is the user's choice. The selection shown is set at the end, and the focus
    // goes back where it was.
    const QSignalBlocker blocker(websites_);
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // While set, focus events from fields being inserted or removed write nothing through their
    // isSelected and isFocused bindings.
    ignoresCellFocus_ = true;
    // This merges the shown rows into the stored order. From [A,B,C] to [A,C], step 1 finds C at
    // row 2 and removes row 1. From [A,B] to [A,N,B], N has no row and is inserted at 1, after
    // which B matches at 2. Rows left past the end are removed below.
    for (std::size_t i = 0; i < websites.size(); ++i) {
        const Uuid& id = websites[i].id;
        const int row = static_cast<int>(i);
        if (row < static_cast<int>(rowIds_.size()) && rowIds_[i] == id) continue;
        // Rows that are no longer stored go; a row keeps its field, and what is typed there,
        // for as long as its entry stays.
        const int existing = rowOf(id);
        if (existing > row) {
            for (int r = existing - 1; r >= row; --r) {
                websites_->removeRow(r);
                rowIds_.erase(rowIds_.begin() + r);
            }
            continue;
        }
        websites_->insertRow(row);
        rowIds_.insert(rowIds_.begin() + row, id);
        websites_->setCellWidget(row, 0, makeWebsiteCell(id));
    }
    while (websites_->rowCount() > static_cast<int>(websites.size())) {
        websites_->removeRow(websites_->rowCount() - 1);
        rowIds_.pop_back();
    }
    ignoresCellFocus_ = false;
    QWidget* nowFocused = QApplication::focusWidget();
    // A widget that had the focus before and lost it gets it back. If nothing had the focus but a
    // field inside the table took it, the focus moves to the table itself.
    if (focused && focused != nowFocused) {
        focused->setFocus(Qt::OtherFocusReason);
    } else if (!focused && nowFocused && websites_->isAncestorOf(nowFocused)) {
        websites_->setFocus(Qt::OtherFocusReason);
    }
    // Validity may have changed with the stored entries, and nothing else tells the fields, so
    // every field recomputes its colour.
    for (int row = 0; row < websites_->rowCount(); ++row)
        if (auto* field = websiteField(row)) field->refreshColor();
    showWebsiteSelection();
}

void ExceptionsSettingsView::showWebsiteSelection() {
    const QSignalBlocker blocker(websites_);
    // A selected id with no row, such as that of a removed entry, clears the table's selection.
    const int row = selectedWebsiteId_ ? rowOf(*selectedWebsiteId_) : -1;
    if (row < 0) {
        websites_->clearSelection();
        return;
    }
    websites_->selectRow(row);
}

void ExceptionsSettingsView::setFocusedWebsite(const Focusable& focus) {
    focusedWebsite_ = focus;
    // When the id has a row, its field takes the focus unless it already has it. With nullopt or
    // an id that has no row, a website field holding the focus is made to give it up to the table.
    const int row = focus ? rowOf(*focus) : -1;
    if (row >= 0) {
        if (auto* field = websiteField(row); field && !field->hasFocus())
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* focused = QApplication::focusWidget();
        focused && dynamic_cast<EditableText*>(focused) && websites_->isAncestorOf(focused))
        websites_->setFocus(Qt::OtherFocusReason);
}

void ExceptionsSettingsView::addWebsite() {
    // A new entry starts empty with a random id and the current date. It is appended, so its row
    // comes last.
    ExceptionalWebsite website{Uuid::random(), std::string(), Date::now()};
    const Uuid id = website.id;
    auto websites = disabledWebsites_.get();
    websites.push_back(std::move(website));
    disabledWebsites_.set(websites);
    QPointer self(this);
    // Selection and focus run later on the main run loop, and only if the view still exists. An id
    // without a row is simply not selected or focused.
    environment_.platform.mainRunLoop->post([self, id] {
        if (!self) return;
        self->selectedWebsiteId_ = id;
        self->showWebsiteSelection();
        self->setFocusedWebsite(id);
    });
}

void ExceptionsSettingsView::removeSelectedWebsite() {
    auto websites = disabledWebsites_.get();
    if (websites.empty() || !selectedWebsiteId_) return;
    auto found = std::find_if(websites.begin(), websites.end(), [&](const ExceptionalWebsite& w) {
        return w.id == *selectedWebsiteId_;
    });
    if (found == websites.end()) return;
    const auto position = static_cast<std::size_t>(found - websites.begin());
    const std::size_t last = websites.size() - 1;
    websites.erase(found);
    disabledWebsites_.set(websites);
    // The selection moves to the entry that took the removed one's place. From [A,B,C], removing B
    // selects C. Removing C returns here with the old id, which no longer has a row, so
    // showWebsiteSelection clears the selection.
    if (position == last) return;
    selectedWebsiteId_ = websites[position].id;
    showWebsiteSelection();
}

bool ExceptionsSettingsView::eventFilter(QObject* watched, QEvent* event) {
    // Backspace and Delete reaching the list or the table themselves are consumed even when
    // nothing is selected.
    if (watched == appsList_ && isDeleteCommand(event)) {
        removeSelectedApp();
        return true;
    }
    if (watched == websites_ && isDeleteCommand(event)) {
        removeSelectedWebsite();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ExceptionsSettingsView::setDragging(bool dragging) {
    isDragging_ = dragging;
    // The cast matches the constructor, which always creates dropFrame_ as a DropFrame.
    static_cast<DropFrame*>(dropFrame_)->setShown(dragging);
}

void ExceptionsSettingsView::dragEnterEvent(QDragEnterEvent* event) {
    // Files only: a dragged web or mail address is no application bundle.
    const QList<QUrl> urls = event->mimeData()->urls();
    // A drag with any non-file URL is not accepted, so no drop follows it and no frame appears.
    if (urls.isEmpty() ||
        !std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void ExceptionsSettingsView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDragging(false);
}

void ExceptionsSettingsView::dropEvent(QDropEvent* event) {
    setDragging(false);
    // Dragging is switched off before handling, so the frame is gone whatever the drop holds.
    if (handleDrop(event->mimeData()->urls())) event->acceptProposedAction();
}

void ExceptionsSettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The frame covers the whole view, not just the scrolled content.
    dropFrame_->setGeometry(rect());
}

void ExceptionsSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the tab is shown, the list is rebuilt from the bundles, so current names and icons
    // appear.
    showApps();
}

}  // namespace quillop
