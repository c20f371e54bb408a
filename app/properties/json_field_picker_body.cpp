/*
 * Builds the controls once in the constructor and from then on only updates them from the
 * controller's picker state. Clicks and typed text go out as picker calls on the controller; its
 * changed signal comes back into rebuild, which marks the chosen options, syncs the key text and
 * shows the error. The option buttons are stored in the order of one type table, and both rebuild
 * and typeOption find them by that position. The controller is held weakly, so once it is gone the
 * controls do nothing and the next rebuild hides them.
 */
#include "properties/json_field_picker_body.h"

#include "platform/localized_text.h"
#include "properties/json_editor_theme.h"
#include "properties/json_picker_option.h"
#include "properties/json_tree_controller.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::properties {

namespace {
// Must stay in the order of the JsonFieldType enumerators: typeOption uses the enumerator's number
// as an index into m_types, and rebuild pairs m_types[i] with kPickerTypes[i]. Boolean, for
// example, has the number 2 and is the third entry.
constexpr JsonFieldType kPickerTypes[] = {JsonFieldType::string, JsonFieldType::number, JsonFieldType::boolean,
                                          JsonFieldType::object};
}

JsonFieldPickerBody::JsonFieldPickerBody(JsonTreeController* controller, bool showKeyInput,
                                         std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_showKeyInput(showKeyInput), m_onSubmit(std::move(onSubmit))
{
    const JsonEditorTheme theme(this);
    const double s = theme.scale();
    // Rounds a scaled design size to whole pixels, since layouts take integers: at scale 0.9, 8
    // becomes 7.2 and then 7, while 4 becomes 3.6 and then 4.
    const auto px = [s](double v) { return static_cast<int>(std::lround(v * s)); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* grid = new QHBoxLayout;
    grid->setSpacing(px(4));
    for (const JsonFieldType type : kPickerTypes) {
        auto* option = new JsonPickerOption(JsonPickerOption::Kind::type, JsonEditorTheme::fieldTypeColor(type), this);
        option->setText(jsonFieldTypeName(type));
        option->setObjectName(QStringLiteral("json_picker_type_") + jsonFieldTypeName(type));
        connect(option, &QAbstractButton::clicked, this, [this, type] {
            if (m_controller) {
                m_controller->pickerSetType(type);
            }
        });
        m_types << option;
        grid->addWidget(option, 1);
    }
    column->addLayout(grid);
    column->addSpacing(px(8));

    m_array = new JsonPickerOption(JsonPickerOption::Kind::arraySwitch, QColor::fromRgba(JsonEditorTheme::kArrayColor),
                                   this);
    m_array->setObjectName(QStringLiteral("json_picker_array"));
    m_array->setText(platform::localized("Array", "数组"));
    connect(m_array, &QAbstractButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->pickerToggleArray();
        }
    });
    column->addWidget(m_array);

    if (m_showKeyInput) {
        column->addSpacing(px(8));
        m_keyField = new QLineEdit(this);
        m_keyField->setObjectName(QStringLiteral("json_picker_key"));
        m_keyField->setPlaceholderText(platform::localized("Field name", "字段名"));
        if (controller != nullptr && controller->picker()) {
            m_keyField->setText(controller->picker()->keyValue);
        }
        // textEdited fires for the user's edits but not for setText, so the text that rebuild
        // writes into the field is not sent back to the controller.
        connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_controller) {
                m_controller->pickerSetKey(text);
            }
        });
        connect(m_keyField, &QLineEdit::returnPressed, this, [this] {
            if (m_onSubmit) {
                // Runs a copy, because submitting may replace m_onSubmit through setOnSubmit or
                // destroy this widget, and a std::function must not be destroyed while it is
                // running.
                const auto submit = m_onSubmit;
                submit();
            }
        });
        column->addWidget(m_keyField);
        // Waits for the next turn of the event loop, so that the caller can finish placing and
        // showing the picker before focus is set. With the field as context object, the call is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, m_keyField, [field = m_keyField] { field->setFocus(Qt::OtherFocusReason); });
    }

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("json_picker_error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::bodySmall));
    m_error->setStyleSheet(QStringLiteral("color: %1; padding-top: %2px;")
                               .arg(ui_kit::AppStyle::cssColor(theme.scheme().error))
                               .arg(px(6)));
    column->addWidget(m_error);

    if (controller != nullptr) {
        connect(controller, &JsonTreeController::changed, this, &JsonFieldPickerBody::rebuild);
    }
    // The signal reports later changes only, so this first pass takes in the picker as it stands
    // now, or hides the controls when there is none.
    rebuild();
}

QString JsonFieldPickerBody::errorText(JsonEditorPickerError error)
{
    switch (error) {
    case JsonEditorPickerError::selectTypeFirst:
        return platform::localized("Please select a type first", "请先选择类型");
    case JsonEditorPickerError::enterFieldName:
        return platform::localized("Please enter a field name", "请输入字段名");
    case JsonEditorPickerError::fieldNameExists:
        return platform::localized("Field name already exists", "字段名已存在");
    }
    return {};
}

JsonPickerOption* JsonFieldPickerBody::typeOption(JsonFieldType type) const
{
    // Relies on the order of kPickerTypes: object has the number 3 and gives the fourth button. An
    // index past the list gives null.
    const auto index = static_cast<qsizetype>(type);
    return index < m_types.size() ? m_types.at(index) : nullptr;
}

void JsonFieldPickerBody::rebuild()
{
    const bool open = m_controller && m_controller->picker().has_value();
    // Direct children are enough, as anything nested inside them is hidden along with its parent.
    // When the picker is open this also shows the error label, so the label's own visibility has
    // to be set after this loop.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setVisible(open);
    }
    if (!open) {
        return;
    }
    const JsonEditorPickerState& picker = *m_controller->picker();
    for (qsizetype i = 0; i < m_types.size(); ++i) {
        m_types.at(i)->setSelected(kPickerTypes[i] == picker.selectedType);
    }
    m_array->setSelected(picker.isArray);
    m_array->setPreview(picker.typePreview());
    // Writes only a differing text: setText moves the cursor to the end and clears the undo
    // history, which would disturb a user typing in the middle of the key.
    if (m_keyField != nullptr && m_keyField->text() != picker.keyValue) {
        m_keyField->setText(picker.keyValue);
    }
    m_error->setVisible(picker.pickerError.has_value());
    m_error->setText(picker.pickerError ? errorText(*picker.pickerError) : QString());
}

} // namespace mirt::properties
