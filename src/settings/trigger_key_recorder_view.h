#pragma once

#include <QLineEdit>
#include <QWidget>
#include <string>

#include "platform/event.h"

class QAction;
class QProxyStyle;

namespace quillop {

struct SettingsEnvironment;

// The one-key recorder of the trigger key: a click starts recording, the next character key
// without Command becomes the trigger key, stored at once under "trigger-key". Delete, Forward
// Delete or the clear button empty it; Return ends recording without storing anything.
class TriggerKeyRecorderCocoaView : public QLineEdit {
  public:
    explicit TriggerKeyRecorderCocoaView(const SettingsEnvironment& environment,
                                         QWidget* parent = nullptr);

    // False until one main-queue turn after the field first shows in a window: only then can
    // it take the keyboard focus.
    bool canBecomeKey() const { return canBecomeKey_; }
    // Shows `key` and stores it, also when it equals the stored key.
    void setTriggerKey(const std::string& key);
    // Empties the key, then starts recording on the next main-queue turn.
    void clear();

    QAction* cancelButton() const { return cancelButton_; }
    bool isRecording() const { return recording_; }

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void editKey(QKeyEvent* event);
    void controlTextDidChange();
    void controlTextDidEndEditing();
    void showCancelButton(bool shown);
    void setCaretHidden(bool hidden);
    void resignFirstResponder();

    const SettingsEnvironment& environment_;
    bool canBecomeKey_ = false;
    bool movedToWindow_ = false;
    bool recording_ = false;
    QAction* cancelButton_ = nullptr;
    QProxyStyle* recordingStyle_ = nullptr;
};

// Hosts the recorder field.
class TriggerKeyRecorderView : public QWidget {
  public:
    explicit TriggerKeyRecorderView(const SettingsEnvironment& environment,
                                    QWidget* parent = nullptr);
    TriggerKeyRecorderCocoaView* field() const { return field_; }

  private:
    TriggerKeyRecorderCocoaView* field_;
};

}  // namespace quillop
