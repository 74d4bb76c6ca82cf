/*
 * Checks a JSON update feed and tells the user whether a newer version exists. A Controller's
 * hourly timer, and one posted look at start, ask State whether a day has passed since the stored
 * last check. State::check then reads the feed address from the main bundle, hands it to
 * FeedReader and arms a deadline on the main run loop. On the answer it parses the feed with
 * parseUpdateFeed, orders versions with compareVersions, and either shows a dialog or logs the
 * outcome. State is shared by the updater and its controllers, and the deadline holds it only
 * weakly, so a late deadline finds nothing.
 */
#include "platform/qt/feed_updater.h"

#include <simdjson.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <cstdint>
#include <utility>

#include "platform/log.h"
#include "platform/preferences_store.h"
#include "platform/qt/feed_reader.h"
#include "platform/qt/qt_window_order.h"
#include "platform/run_loop.h"
#include "platform/url.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

// Splits at every dot and parses each part as a decimal number; an empty part as in "1..2" or
// "1.", trailing characters as in "1a", a negative number or one too large for long long all give
// no value.
std::optional<std::vector<long long>> versionNumbers(const std::string& text) {
    std::vector<long long> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = std::string_view(text).substr(
            start, dot == std::string::npos ? std::string::npos : dot - start);
        long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check rejects partly numeric parts: from_chars reads 12 from "12x" but stops
        // before the x.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0) {
            return std::nullopt;
        }
        numbers.push_back(value);
        if (dot == std::string::npos) return numbers;
        start = dot + 1;
    }
}

// Needs a successful parse, an http or https scheme and a host; a file address or any other scheme
// is refused.
bool isWebAddress(const std::string& text) {
    const auto url = Url::parse(text);
    return url && (url->scheme() == "https" || url->scheme() == "http") && url->host();
}

}  // namespace

std::optional<UpdateFeed> parseUpdateFeed(const std::string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // simdjson's get returns a nonzero error code on failure, so malformed JSON, a missing member
    // or a non-string value each give no feed; other members are not examined.
    if (parser.parse(json).get(root)) return std::nullopt;
    std::string_view version, page;
    if (root["version"].get_string().get(version) || root["downloadPage"].get_string().get(page)) {
        return std::nullopt;
    }
    UpdateFeed feed{std::string(version), std::string(page)};
    // A feed whose version is not dot-separated numbers, or whose page is not a web address, is
    // rejected whole.
    if (!versionNumbers(feed.version) || !isWebAddress(feed.downloadPage)) return std::nullopt;
    return feed;
}

std::optional<int> compareVersions(const std::string& a, const std::string& b) {
    auto left = versionNumbers(a);
    auto right = versionNumbers(b);
    if (!left || !right) return std::nullopt;
    // Pads the shorter list with zeros and compares lexicographically: "1.2" against "1.2.0"
    // becomes [1,2,0] against [1,2,0] and gives 0, while "1.10" against "1.9" compares 10 with 9
    // and gives 1, unlike string order.
    const std::size_t length = std::max(left->size(), right->size());
    left->resize(length, 0);
    right->resize(length, 0);
    if (*left < *right) return -1;
    return *left == *right ? 0 : 1;
}

struct FeedUpdater::State {
    explicit State(Services s)
        : services(std::move(s)), logger(services.log, "Quillop", "Updater") {}

    std::weak_ptr<State> self;  // for the deadline, which may come after the updater is gone

    Services services;
    Logger logger;
    // Its destructor ends a running read without delivering the answer, so the callback that
    // captures this does not run after State is gone.
    FeedReader reader{maximumFeedSize};
    bool checking = false;          // whether a check waits for the reader
    std::uint64_t checkNumber = 0;  // tells the deadline of an earlier check from the running one
    bool showResult = false;        // whether the running check shows its result whatever it is
    std::unique_ptr<QWidget> window;

    // A missing bundle, a missing key or a non-string value all give an empty result.
    std::string infoText(const char* key) const {
        const PropertyValue* value =
            services.mainBundle ? services.mainBundle->objectForInfoDictionaryKey(key) : nullptr;
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : "";
    }
    std::string appName() const { return infoText("CFBundleName"); }
    std::string appVersion() const { return infoText("CFBundleShortVersionString"); }

    std::optional<Date> lastCheck() const {
        auto stored = services.preferences.object(lastCheckKey);
        if (!stored) return std::nullopt;
        if (auto date = stored->as<PropertyDate>()) return Date{date->secondsSinceReferenceDate};
        return std::nullopt;
    }

    // With a last check at 1000 and now at 87400 the difference equals checkInterval, so a check
    // is due; no stored date also makes one due.
    bool isDue() const {
        const auto last = lastCheck();
        const double now = services.now().timeIntervalSinceReferenceDate;
        // A last check in the future (the clock was set back) counts as long ago.
        return !last || now - last->timeIntervalSinceReferenceDate >= checkInterval ||
               now < last->timeIntervalSinceReferenceDate;
    }

    void check(bool userAsked) {
        // A request made while a check runs still sets the flag, so a user who asks during an
        // automatic check sees that check's result.
        showResult = showResult || userAsked;
        if (checking) return;  // the running check answers this one too
        // The date is stored before the address is validated, so even a failing check postpones
        // the next automatic one by a day.
        services.preferences.set(lastCheckKey,
                                 PropertyDate{services.now().timeIntervalSinceReferenceDate});
        const std::string address = infoText(feedURLKey);
        if (!isWebAddress(address)) {
            finishWithError("the application names no update feed");
            return;
        }
        checking = true;
        // The reader answers through its own queue, which goes with it and so with this state.
        reader.read(address, [this](const FeedReader::Result& result) { finished(result); });
        // One deadline for the whole check: a server that trickles bytes must not keep it open,
        // since every later check waits for the running one.
        const std::uint64_t number = ++checkNumber;
        services.mainRunLoop.postAfter(checkDeadline, [weak = std::weak_ptr<State>(self), number] {
            auto state = weak.lock();
            // Both must match: once the answer has arrived, or a later check has started, this
            // deadline does nothing.
            if (state && state->checking && state->checkNumber == number) state->timedOut();
        });
    }

    void timedOut() {
        // Cancelling drops the reader's answer, so finished never runs for this check and the
        // timeout error is its only outcome.
        reader.cancel();
        checking = false;
        finishWithError("the feed did not arrive within 30 seconds");
    }

    void finished(const FeedReader::Result& result) {
        checking = false;
        switch (result.status) {
            case FeedReader::Result::Status::failed:
                finishWithError(result.error);
                return;
            case FeedReader::Result::Status::tooLarge:
                finishWithError("the feed is larger than 1 MiB");
                return;
            case FeedReader::Result::Status::read:
                break;
        }
        const auto feed = parseUpdateFeed(result.body);
        if (!feed || !compareVersions(feed->version, "0")) {
            finishWithError("the feed is not readable");
            return;
        }
        const auto order = compareVersions(feed->version, appVersion());
        // A newer version is shown even for an automatic check; an app version that is not
        // dot-separated numbers gives no order and counts as not newer.
        if (order && *order > 0) {
            showNewer(*feed);
        } else if (showResult) {
            showUpToDate();
        }
        // Reset so the next automatic check is silent again unless the user asks.
        showResult = false;
    }

    void finishWithError(const std::string& reason) {
        // User-requested checks report errors in a dialog; automatic ones only log them.
        if (showResult) {
            showMessage("Update Error!",
                        appName() + " could not read the update feed: " + reason + ".", {});
        } else {
            logger.error("The automatic update check failed: " + reason);
        }
        showResult = false;
    }

    void showUpToDate() {
        showMessage("You’re up to date!",
                    appName() + " " + appVersion() + " is currently the newest version available.",
                    {});
    }

    void showNewer(const UpdateFeed& feed) {
        showMessage(
            "A new version of " + appName() + " is available!",
            appName() + " " + feed.version + " is now available—you have " + appVersion() + ".",
            feed.downloadPage);
    }

    void showMessage(const std::string& title, const std::string& text,
                     const std::optional<std::string>& downloadPage) {
        // Builds a new dialog on every call; moving it into window below deletes any earlier one,
        // so at most one result window exists.
        auto made = std::make_unique<QWidget>(nullptr, Qt::Dialog);
        // Closing this window does not quit the application, even when it is the last one visible.
        made->setAttribute(Qt::WA_QuitOnClose, false);
        made->setWindowTitle(QStringLiteral("Software Update"));
        made->setObjectName(QStringLiteral("updateResult"));
        auto* layout = new QVBoxLayout(made.get());
        auto* heading = new QLabel(QString::fromStdString(title));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setObjectName(QStringLiteral("title"));
        auto* body = new QLabel(QString::fromStdString(text));
        body->setObjectName(QStringLiteral("text"));
        body->setWordWrap(true);
        body->setMinimumWidth(320);
        layout->addWidget(heading);
        layout->addWidget(body);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QWidget* window = made.get();
        if (downloadPage) {
            auto* open = new QPushButton(QStringLiteral("Open Download Page"));
            open->setObjectName(QStringLiteral("download"));
            // The window is the connection's context, so the connection ends with the window; the
            // page is captured by value because downloadPage is only a reference.
            QObject::connect(open, &QPushButton::clicked, window,
                             [this, window, page = *downloadPage] {
                                 if (auto url = Url::parse(page); url && services.workspace)
                                     services.workspace->openUrl(*url);
                                 window->close();
                             });
            buttons->addWidget(open);
        }
        auto* close =
            new QPushButton(downloadPage ? QStringLiteral("Later") : QStringLiteral("OK"));
        close->setObjectName(QStringLiteral("close"));
        // As the default button, Enter presses Later or OK rather than opening the download page.
        close->setDefault(true);
        QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        window = made.get();
        this->window = std::move(made);
        window->adjustSize();
        showActivated(*window);
    }
};

// Polls hourly through the main run loop and starts a silent check when automatic checks are on
// and a day has passed.
class FeedUpdater::Controller final : public UpdaterController {
  public:
    explicit Controller(std::shared_ptr<State> state) : state_(std::move(state)) {
        RunLoop& loop = state_->services.mainRunLoop;
        // The callback captures this; the destructor invalidates this timer.
        timer_ = loop.scheduleRepeating(scheduleInterval, [this] { checkIfDue(); });
        // The first look comes after the creator has set the automatic-checks flag.
        loop.post([this, alive = std::weak_ptr<int>(lifetime_)] {
            // A controller destroyed before the posted call runs leaves alive expired, so the call
            // does nothing.
            if (!alive.expired()) checkIfDue();
        });
    }
    ~Controller() override { timer_->invalidate(); }

    bool automaticallyChecksForUpdates() const override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool value) override { automatic_ = value; }
    void checkForUpdates() override { state_->check(true); }

  private:
    void checkIfDue() {
        if (automatic_ && state_->isDue()) state_->check(false);
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<Timer> timer_;
    // Automatic checks are on unless the creator turns them off before the first posted look.
    bool automatic_ = true;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

FeedUpdater::FeedUpdater(Services services) : state_(std::make_shared<State>(std::move(services))) {
    // Gives State the weak self-reference its deadlines use; it is set here, before any check can
    // start.
    state_->self = state_;
}

FeedUpdater::~FeedUpdater() = default;

std::unique_ptr<UpdaterController> FeedUpdater::makeStandardController() {
    return std::make_unique<Controller>(state_);
}

// After a message this stays the latest dialog even once it is closed, since State still owns it.
QWidget* FeedUpdater::resultWindow() const { return state_->window.get(); }

bool FeedUpdater::isChecking() const { return state_->checking; }

}  // namespace quillop
