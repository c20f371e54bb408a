#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace mirt::properties {

class JsonPropertyEditModeController;

// The header's switch between the form and the YAML text: names the mode it switches to.
class JsonPropertyEditModeToggleButton final : public QWidget {
    Q_OBJECT
public:
    JsonPropertyEditModeToggleButton(JsonPropertyEditModeController* controller, std::function<void()> onToggle,
                                     bool enabled, QWidget* parent = nullptr);

    void setEnabledForEditing(bool enabled);
    [[nodiscard]] QPushButton* button() const { return m_button; }

private:
    void rebuild();

    QPointer<JsonPropertyEditModeController> m_controller;
    std::function<void()> m_onToggle;
    bool m_enabled;
    QPushButton* m_button = nullptr;
};

} // namespace mirt::properties
