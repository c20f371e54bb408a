/*
 * Builds the form as a node list wrapped in a keyboard accessory and passes the enabled flag on to
 * both. The accessory receives a callback that scrolls the focused field into view, using the edit
 * session held by the controller and the scroll area found among this widget's ancestors.
 */
#include "properties/json_property_editor.h"

#include "properties/json_add_field_row.h"
#include "properties/json_form_keyboard_accessory.h"
#include "properties/json_node_list.h"
#include "properties/json_tree_controller.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::properties {

JsonPropertyEditor::JsonPropertyEditor(JsonTreeController* controller, bool enabled, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new JsonNodeList(controller, enabled);
    m_list->setAddRowFactory([controller](const AddFieldListItem& item, bool rowEnabled, QWidget* parent) -> QWidget* {
        return new JsonAddFieldRow(controller, item, rowEnabled, parent);
    });
    m_accessory = new JsonFormKeyboardAccessory(controller, enabled, m_list, [this] { scrollFocusedFieldIntoView(); },
                                                this);
    layout->addWidget(m_accessory);
}

void JsonPropertyEditor::setEnabledForEditing(bool enabled)
{
    m_list->setEnabledForEditing(enabled);
    m_accessory->setEnabledForEditing(enabled);
}

void JsonPropertyEditor::scrollFocusedFieldIntoView()
{
    const auto attempt = [self = QPointer<JsonPropertyEditor>(this)] {
        // Either object can be gone by the time a timer fires, so both are checked through their
        // QPointers.
        if (!self || !self->m_controller) {
            return;
        }
        const auto& session = self->m_controller->editSession().state();
        QWidget* field = session ? session->focusNode.data() : nullptr;
        if (field == nullptr || !field->hasFocus()) {
            return;
        }
        // The search ends at the nearest scroll area, even when that area does not contain the
        // field.
        for (QWidget* ancestor = self->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
                if (area->widget() != nullptr && area->widget()->isAncestorOf(field)) {
                    area->ensureWidgetVisible(field, 0, 0);
                }
                return;
            }
        }
    };
    // Each attempt reads the session afresh, so if focus moves between the two, the later one
    // follows the new field.
    QTimer::singleShot(0, this, attempt);
    QTimer::singleShot(320, this, attempt);
}

} // namespace mirt::properties
