#pragma once

#include <QTabWidget>

namespace quillop {

struct SettingsEnvironment;
class AboutSettingsView;
class ExceptionsSettingsView;
class GeneralSettingsView;

// The whole content of the settings window: the General, Exceptions and About tabs, 550 points
// wide. The selected tab's content is made afresh each time the tab is shown.
class SettingsView : public QWidget {
  public:
    enum class Tabs { general, exceptions, about };

    static constexpr int contentWidth = 550;
    static constexpr int exceptionsMinimumHeight = 400;
    static constexpr int aboutInset = 40;
    static constexpr int aboutIconSide = 96;

    SettingsView(const SettingsEnvironment& environment, Tabs tab, QWidget* parent = nullptr);

    Tabs tab() const { return tab_; }
    void setTab(Tabs tab);
    QTabWidget* tabView() const { return tabs_; }

    // The content of the selected tab; null for the others.
    GeneralSettingsView* general() const;
    ExceptionsSettingsView* exceptions() const;
    AboutSettingsView* about() const;

  private:
    void showContent(int index);

    const SettingsEnvironment& environment_;
    Tabs tab_;
    QTabWidget* tabs_;
    QWidget* content_ = nullptr;
};

}  // namespace quillop
