#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirt::properties {

class JsonTreeController;

// Wraps the form and, where the platform edits with an on-screen keyboard, shows the keyboard
// toolbar at the bottom of the window while a form field has focus. The desktop build leaves
// it off (kUsedByDefault), so there it only shows its child.
class JsonFormKeyboardAccessory final : public QWidget {
    Q_OBJECT
public:
    static constexpr bool kUsedByDefault = false;
    static constexpr int kBarHeight = 48;

    JsonFormKeyboardAccessory(JsonTreeController* controller, bool enabled, QWidget* child,
                              std::function<void()> onScrollFocusedFieldIntoView, QWidget* parent = nullptr,
                              bool inUse = kUsedByDefault);
    ~JsonFormKeyboardAccessory() override;

    void setController(JsonTreeController* controller);
    void setEnabledForEditing(bool enabled);
    [[nodiscard]] bool isInUse() const { return m_inUse; }
    // The toolbar's bar while it is shown; null otherwise.
    [[nodiscard]] QWidget* toolbarOverlay() const { return m_overlay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSessionChanged();
    void evaluate();
    void placeOverlay();
    void removeOverlay();
    void watchFocusNode(QWidget* node);

    QPointer<JsonTreeController> m_controller;
    QMetaObject::Connection m_sessionConnection;
    bool m_enabled;
    bool m_inUse;
    std::function<void()> m_onScroll;
    QPointer<QWidget> m_focusNode;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_window;
};

} // namespace mirt::properties
