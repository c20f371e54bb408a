#pragma once

#include "properties/json_key_handled_field.h"
#include "properties/json_node.h"
#include "properties/json_node_row_context.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QToolButton;

namespace mirt::properties {

class JsonTreeController;
class JsonAutoGrowTextEdit;

using JsonRowLineEdit = JsonKeyHandledField<QLineEdit>;
using JsonRowToggleButton = JsonKeyHandledField<QPushButton>;

// The editable row of one node: guides, chevron or type dot, key, colon, value editor or the
// collapsed summary, and a delete button. Every change goes through the controller; edits are
// committed when a field loses focus and only when its text changed.
class JsonNodeRow final : public QWidget {
    Q_OBJECT
public:
    JsonNodeRow(const JsonNode& node, int depth, JsonTreeController* controller, JsonNodeRowContext context,
                bool enabled, QWidget* parent = nullptr);
    ~JsonNodeRow() override;

    // The same node (by id) after a change of the tree.
    void updateNode(const JsonNode& node, int depth, JsonNodeRowContext context, bool enabled);

    [[nodiscard]] const JsonNode& node() const { return m_node; }
    [[nodiscard]] int depth() const { return m_depth; }
    [[nodiscard]] bool keyIsEditable() const;
    // The editable key field, or none when the key is shown read-only.
    [[nodiscard]] QLineEdit* keyField() const { return m_keyField; }
    [[nodiscard]] QLabel* keyLabel() const { return m_keyLabel; }
    // The leaf's value editor (text field or boolean toggle); none for containers.
    [[nodiscard]] QWidget* valueEditor() const;
    [[nodiscard]] QToolButton* chevron() const { return m_chevron; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_deleteButton; }
    [[nodiscard]] QLabel* badge() const { return m_badge; }
    [[nodiscard]] bool deleteShown() const { return m_deleteShown; }

    // The text a value shows in its field: empty for none, 3.0 stays 3.0.
    [[nodiscard]] static QString formatValue(const nlohmann::ordered_json& value);

    void cancelKeyEdit();
    void cancelValueEdit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ValueShape {
        JsonContainerKind container;
        JsonFieldType leafType;
        bool isExpanded;
        int childCount;
        bool operator==(const ValueShape&) const = default;
    };

    void buildAll();
    void buildKey();
    void buildValue();
    void buildDelete();
    void registerFields();
    void unregisterFields();
    [[nodiscard]] ValueShape valueShape() const;
    void setValueText(const QString& text);
    [[nodiscard]] QString valueText() const;
    void commitKey();
    void commitValue();
    void onBoolToggle();
    void onFocusIn(bool isKey);
    void onFocusOut(bool isKey);
    void publishSession(bool isKey);
    void updateDeleteVisibility();
    void updateChevronIcon();
    bool handleKeyFieldKey(QKeyEvent* event, bool perform);
    bool handleValueKey(QKeyEvent* event, bool perform);
    void walkFromKey(bool forward);

    JsonNode m_node;
    int m_depth;
    QPointer<JsonTreeController> m_controller;
    JsonNodeRowContext m_context;
    bool m_enabled;

    QHBoxLayout* m_layout = nullptr;
    QWidget* m_keyHolder = nullptr;
    QWidget* m_valueHolder = nullptr;
    QLabel* m_colon = nullptr;
    QToolButton* m_chevron = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QGraphicsOpacityEffect* m_deleteOpacity = nullptr;
    QPropertyAnimation* m_deleteFade = nullptr;
    JsonRowLineEdit* m_keyField = nullptr;
    QLabel* m_keyLabel = nullptr;
    JsonRowLineEdit* m_numberField = nullptr;
    JsonAutoGrowTextEdit* m_textField = nullptr;
    JsonRowToggleButton* m_toggle = nullptr;
    QLabel* m_badge = nullptr;
    ValueShape m_builtShape{};

    bool m_hovered = false;
    bool m_deleteShown = false;
    std::optional<QString> m_keyBeforeEdit;
    std::optional<QString> m_valueBeforeEdit;
    bool m_keyEditCancelled = false;
    bool m_valueEditCancelled = false;
};

} // namespace mirt::properties
