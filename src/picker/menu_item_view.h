#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/emoji.h"
#include "platform/geometry.h"

class QWidget;

namespace quillop {

class Catalogue;
class SettingsKeys;

// The skin-tone variants menu of the picker: one item per variant of the selected emoji's group,
// in tone order, popped up at the top-right corner of the selected cell in `base`. Choosing an
// item hands its variant to `onAction`. Main thread only.
class MenuItemView final : public QObject {
  public:
    struct Bindings {
        std::function<const Emoji*()> selectedEmoji;
        std::function<std::optional<Rect>()> selectedRowFrame;  // in `base`, top-left origin
        std::function<void(bool)> setMenuOpen;
        std::function<void(const Emoji&)> onAction;
    };
    MenuItemView(const SettingsKeys& settings, const Catalogue& catalogue, QWidget& base,
                 Bindings bindings);
    ~MenuItemView() override;

    // Pops the menu up; nothing without a selection or a laid-out selected cell.
    void popUpVariantsMenu();

    // The menu of the last opening, while it exists.
    QMenu* menu() const { return menu_; }
    // The variants of the last opening's items, in item order.
    const std::vector<const Emoji*>& variants() const { return variants_; }

  private:
    const SettingsKeys& settings_;
    const Catalogue& catalogue_;
    QPointer<QWidget> base_;
    Bindings bindings_;
    QPointer<QMenu> menu_;
    std::vector<const Emoji*> variants_;
};

}  // namespace quillop
