// The windows of the picker mode: the anchor panel over the caret, the popover hanging from it,
// the debug overlay, and closing them again.

#include <QWidget>

#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "app/panel/floating_panel.h"
#include "app/values/settings_keys.h"
#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_popover.h"
#include "platform/screens.h"

namespace quillop {

namespace {

constexpr Color anchorDebugBorder{53 / 255.0, 229 / 255.0, 169 / 255.0, 1.0};
constexpr double borderWidth = 2.0;

// A window that shows what lies below it and lets clicks through to it.
void makeSeeThrough(FloatingPanel& panel) {
    panel.setMovable(false);
    panel.setIgnoresMouseEvents(true);
    panel.setHasShadow(false);
    panel.setBackgroundColor(Colors::clear);
}

QtLayerView* makeOutline(const Color& color) {
    auto* view = new QtLayerView;
    view->setWantsLayer(true);
    if (view->hasLayer()) {
        view->setLayerBackgroundColor(Colors::clear);
        view->setLayerBorderColor(color);
        view->setLayerBorderWidth(borderWidth);
    }
    return view;
}

}  // namespace

Mode::Mode(const Platform& platform, SettingsKeys& settings, PickerViewFactory& views)
    : platform_(platform), settings_(settings), views_(views) {
    if (platform.accessibility) reader_.emplace(*platform.accessibility);
}

Mode::~Mode() = default;

void Mode::showPicker(const Rect& screenRect, std::optional<std::string> triggerPhrase,
                      std::string input, const std::shared_ptr<HeldKeys>& held) {
    // A kept anchor is see-through already: setting its flags again would pass through other
    // flag sets, each of which makes its native window anew.
    if (spareAnchor_) {
        inputPanel_ = std::move(spareAnchor_);
    } else {
        inputPanel_ = std::make_unique<FloatingPanel>(*platform_.screens, std::nullopt);
        makeSeeThrough(*inputPanel_);
    }

    auto* anchor = new QtLayerView;
    anchor->setWantsLayer(true);
    if (anchor->hasLayer()) anchor->setLayerBackgroundColor(Colors::clear);
    if (settings_.isDebugMode().get()) {
        if (anchor->hasLayer()) anchor->setLayerBorderColor(anchorDebugBorder);
        if (anchor->hasLayer()) anchor->setLayerBorderWidth(borderWidth);
    }
    anchor->setBounds(screenRect);
    inputPanel_->setContentView(anchor);
    inputPanel_->setFrame(screenRect, false);
    inputPanel_->orderFront();

    inputPopover_ = sparePopover_
                        ? std::move(sparePopover_)
                        : std::make_unique<QtPopover>(*platform_.screens, platform_.eventMonitors);
    inputPopover_->setCloseHandler([this] { popoverDidClose(); });
    inputPopover_->setBehavior(PopoverBehavior::transient);
    inputPopover_->setAnimates(false);

    if (settings_.isDebugMode().get()) showDebugPanel();

    PickerViewArguments arguments;
    arguments.frontmostApp = *frontmostApp_;
    arguments.focusedElement = focusedElement_;
    arguments.isKey = !triggerPhrase.has_value();
    arguments.triggerPhrase = std::move(triggerPhrase);
    arguments.input = std::move(input);
    arguments.deletedTriggerPhrase = false;
    arguments.heldKeys = held;
    inputPopover_->setContentView(views_.makeView(arguments));

    // The anchor's bounds are the caret rectangle itself, so the popover hangs from all of it.
    inputPopover_->showRelativeToRect(screenRect, *anchor, RectEdge::minY);
}

void Mode::showDebugPanel() {
    if (!frontmostWindow_ || !platform_.screens) return;
    const Screens& screens = *platform_.screens;
    const std::optional<Rect> windowRect = axToScreen(screens, frontmostWindow_->visibleFrame());
    if (!windowRect) return;

    QtLayerView* outline = makeOutline(Colors::systemBlue);
    outline->setFrame(*windowRect);
    if (focusedElement_) {
        // Outlines inside the window outline are placed relative to the window's origin.
        const auto addOutline = [&](const Rect& rect, const Color& color) {
            const std::optional<Rect> onScreen = axToScreen(screens, rect);
            if (!onScreen) return;
            QtLayerView* view = makeOutline(color);
            view->setFrame({{onScreen->origin.x - windowRect->origin.x,
                             onScreen->origin.y - windowRect->origin.y},
                            onScreen->size});
            outline->addSubview(view);
        };
        addOutline(focusedElement_->visibleFrame(), Colors::systemYellow);
        if (focusedElement_->selectedTextBounds) {
            addOutline(*focusedElement_->selectedTextBounds, Colors::systemOrange);
        }
        if (focusedElement_->previousCharacterBounds) {
            addOutline(*focusedElement_->previousCharacterBounds, Colors::red);
        }
        if (focusedElement_->nextCharacterBounds) {
            addOutline(*focusedElement_->nextCharacterBounds, Colors::systemCyan);
        }
    }

    // The overlay of an earlier activation goes with its last reference.
    debugPanel_ = std::make_unique<FloatingPanel>(screens, std::nullopt);
    makeSeeThrough(*debugPanel_);
    debugPanel_->setContentView(outline);
    debugPanel_->setFrame(*windowRect, false);
    debugPanel_->orderFront();
}

void Mode::deactivate() {
    if (!active_) return;
    // Cleared first: closing the popover calls popoverDidClose(), which then finds nothing to do.
    active_ = false;
    frontmostApp_.reset();
    frontmostWindow_.reset();
    focusedElement_.reset();
    if (heldKeys_) heldKeys_->release();
    heldKeys_.reset();
    if (inputPopover_) {
        inputPopover_->close();
        inputPopover_->setCloseHandler(nullptr);
        inputPopover_->setContentView(nullptr);
        sparePopover_ = std::move(inputPopover_);
    }
    // Hidden, not closed: closing a window ends its native window, which the next picker would
    // make anew.
    if (inputPanel_) {
        inputPanel_->hide();
        inputPanel_->setContentView(nullptr);
        spareAnchor_ = std::move(inputPanel_);
    }
}

void Mode::popoverDidClose() { deactivate(); }

}  // namespace quillop
