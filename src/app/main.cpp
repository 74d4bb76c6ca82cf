#include <QApplication>
#include <cstdio>
#include <functional>
#include <memory>

#include "activation/picker_view_factory.h"
#include "app/quillop_app.h"
#include "app/shared_parts.h"
#include "picker/main_view.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#if QUILLOP_HAS_X11
#include "platform/x11/x11_desktop.h"
#endif

namespace {

// A desktop backend. It is chosen before Qt starts (so that it can decide whether its display is
// reachable) and makes its services once the Qt application exists.
class Backend {
  public:
    virtual ~Backend() = default;
    // Makes every service the backend provides and returns them installed.
    virtual const quillop::Platform& start() = 0;
    // True when a Quillop already runs on this desktop and has been asked to reopen, so this
    // process ends; otherwise `onReopen` runs for each later start. Needs the Qt application.
    virtual bool handOver(std::function<void()> onReopen) = 0;
};

#if QUILLOP_HAS_X11
// A Linux X11 desktop with AT-SPI.
class X11DesktopBackend final : public Backend {
  public:
    explicit X11DesktopBackend(std::unique_ptr<quillop::X11Desktop> desktop)
        : desktop_(std::move(desktop)) {}
    const quillop::Platform& start() override { return desktop_->start(); }
    bool handOver(std::function<void()> onReopen) override {
        return desktop_->handOverToRunningInstance(std::move(onReopen));
    }

  private:
    std::unique_ptr<quillop::X11Desktop> desktop_;
};
#endif

// The picker's views, made over the application's own settings, catalogue and mode once the
// application exists.
class PickerViews final : public quillop::PickerViewFactory {
  public:
    void attach(const quillop::Platform& platform, quillop::SharedParts& parts) {
        factory_ =
            std::make_unique<quillop::MainViewFactory>(platform, parts.settings, parts.catalogue);
        factory_->setMode(&parts.mode);
    }
    std::unique_ptr<QWidget> makeView(const quillop::PickerViewArguments& arguments) override {
        return factory_->makeView(arguments);
    }
    std::vector<quillop::KeyCombination> commandKeys() const override {
        return factory_->commandKeys();
    }
    void prewarm() override { factory_->prewarm(); }

  private:
    std::unique_ptr<quillop::MainViewFactory> factory_;
};

// The backend for the desktop this process runs on; null when none is usable.
std::unique_ptr<Backend> chooseBackend() {
#if QUILLOP_HAS_X11
    if (auto desktop = quillop::X11Desktop::reachable()) {
        return std::make_unique<X11DesktopBackend>(std::move(desktop));
    }
#endif
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<Backend> backend = chooseBackend();
    if (!backend) {
        std::fprintf(stderr,
                     "quillop: no usable desktop backend found; Quillop cannot run here.\n");
        return 1;
    }
    QApplication application(argc, argv);
    // Closing the settings window leaves Quillop running in the status bar.
    QApplication::setQuitOnLastWindowClosed(false);
    quillop::QuillopApp* running = nullptr;
    if (backend->handOver([&running] {
            if (running) running->reopen();
        })) {
        return 0;
    }
    const quillop::Platform& platform = backend->start();
    // The preference writes of insertions leave the main thread; the rest stay synchronous.
    platform.preferences->writeInBackground(*platform.background, *platform.mainRunLoop,
                                            *platform.log);
    PickerViews pickerViews;
    quillop::QuillopApp quillop(platform, {}, pickerViews);
    pickerViews.attach(platform, quillop.parts());
    running = &quillop;
    quillop.launch();
    QApplication::exec();
    // Every way out (the Quit item, the last window closed) returns here: the writes still
    // queued go to the file before the process ends.
    platform.preferences->finishWrites();
    return 0;
}
