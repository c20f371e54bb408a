/*
 * Wraps one text button whose label follows the mode controller and the active language. A click
 * just calls the owner's callback; the label changes later, when the controller notifies and
 * rebuild() runs.
 */
#include "properties/json_property_edit_mode_toggle_button.h"

#include "platform/localized_text.h"
#include "properties/json_editor_controls.h"
#include "properties/json_property_edit_mode_controller.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace mirt::properties {

JsonPropertyEditModeToggleButton::JsonPropertyEditModeToggleButton(JsonPropertyEditModeController* controller,
                                                                   std::function<void()> onToggle, bool enabled,
                                                                   QWidget* parent)
    : QWidget(parent), m_controller(controller), m_onToggle(std::move(onToggle)), m_enabled(enabled)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = JsonEditorControls::labelTrailingTextButton(
        this, QString(),
        [this] {
            // Checked at click time, so a later setEnabledForEditing() takes effect without
            // reconnecting, and an empty callback is ignored.
            if (m_enabled && m_onToggle) {
                m_onToggle();
            }
        },
        true);
    m_button->setObjectName(QStringLiteral("json_edit_mode_toggle"));
    layout->addWidget(m_button);
    if (controller != nullptr) {
        connect(controller, &platform::NotifierBase::changed, this, &JsonPropertyEditModeToggleButton::rebuild);
    }
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &JsonPropertyEditModeToggleButton::rebuild);
    // The button was created with an empty text, so this gives it its first label and enabled
    // state.
    rebuild();
}

void JsonPropertyEditModeToggleButton::setEnabledForEditing(bool enabled)
{
    m_enabled = enabled;
    rebuild();
}

void JsonPropertyEditModeToggleButton::rebuild()
{
    // The label names the mode a click leads to, not the current one. Without a controller it
    // reads as in form mode.
    const bool source = m_controller && m_controller->isSourceMode();
    m_button->setText(source ? platform::localized("Form", "表单") : platform::localized("Source", "源码"));
    m_button->setEnabled(m_enabled);
}

} // namespace mirt::properties
