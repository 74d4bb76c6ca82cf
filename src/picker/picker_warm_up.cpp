/*
 * Runs a fixed four-step warm-up, one step per runStep call, with done_ counting the calls. The
 * steps parse the styles, build a MainView for a query that matches nothing, render it off screen,
 * and destroy it. start posts the first step after a delay. runSteps posts itself again after each
 * step that returns true, holding the shared_ptr so the object lives until its last step.
 */
#include "picker/picker_warm_up.h"

#include <QImage>
#include <QPainter>
#include <string>
#include <utility>

#include "platform/run_loop.h"

namespace quillop {

namespace {

// A query that no emoji's name, short name or keyword holds: none is this long.
const std::string noResults(64, 'q');

}  // namespace

PickerWarmUp::PickerWarmUp(PickerServices services) : services_(std::move(services)) {}

PickerWarmUp::~PickerWarmUp() = default;

bool PickerWarmUp::runStep() {
    // done_ advances on every call, so every call after the fourth falls to default and returns
    // false.
    switch (done_++) {
        case 0:
            MainView::prepareStyles();
            return true;
        case 1: {
            PickerViewArguments arguments;
            arguments.triggerPhrase = "\\";
            arguments.input = noResults;
            // The no-results query keeps the view free of emoji.
            view_ = std::make_unique<MainView>(services_, arguments);
            return true;
        }
        case 2: {
            view_->resize(view_->sizeHint());
            // The view is painted into an image cleared to transparent rather than shown on
            // screen.
            QImage canvas(view_->size(), QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            view_->render(&painter);
            return true;
        }
        case 3:
            // The last step frees the view and returns false, which stops runSteps.
            view_.reset();
            return false;
        default:
            return false;
    }
}

void PickerWarmUp::start(RunLoop& runLoop, double delay, std::shared_ptr<PickerWarmUp> warmUp) {
    // runLoop is captured by reference, so it must outlive every posted step.
    runLoop.postAfter(delay, [&runLoop, warmUp] { runSteps(runLoop, warmUp); });
}

void PickerWarmUp::runSteps(RunLoop& runLoop, const std::shared_ptr<PickerWarmUp>& warmUp) {
    if (warmUp->runStep()) runLoop.post([&runLoop, warmUp] { runSteps(runLoop, warmUp); });
}

}  // namespace quillop
