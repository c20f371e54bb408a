/*
 * Shows the add button under a container and turns a press into either an immediate array append
 * or the add-field dialog. The item given at construction decides everything: its parent and depth
 * set the indent, label picks the text, and press picks the action. A row with a branch stem also
 * paints the indent guides that continue those of its neighbours.
 */
#include "properties/json_add_field_row.h"

#include "platform/localized_text.h"
#include "properties/json_add_field_dialog.h"
#include "properties/json_editor_controls.h"
#include "properties/json_editor_theme.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_guide.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace mirt::properties {

JsonAddFieldRow::JsonAddFieldRow(JsonTreeController* controller, const AddFieldListItem& item, bool enabled,
                                 QWidget* parent)
    : QWidget(parent), m_controller(controller), m_item(item)
{
    setObjectName(QStringLiteral("add-%1-%2").arg(item.parentId).arg(item.depth));
    const JsonEditorTheme theme(this);
    auto* layout = new QHBoxLayout(this);
    // Only a root row without a branch stem starts at the left edge; a root row that has one is
    // indented by its depth like the others.
    const bool isRoot = item.parentId == kJsonRootParentId && !item.branchStemOnlyColumn;
    const int indent =
        isRoot ? 0 : static_cast<int>(std::lround(JsonTreeGuide::rowContentLeftPadding(this, item.depth)));
    layout->setContentsMargins(indent, 0, 0, 0);
    m_button = JsonEditorControls::labelTrailingTextButton(this, QString(), [this] { press(); }, true);
    platform::followLanguage(m_button, [this] { m_button->setText(label(m_item)); });
    // labelTrailingTextButton has already enabled the button because it got a handler, so the
    // caller's flag must be applied afterwards.
    m_button->setEnabled(enabled);
    layout->addWidget(m_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    setMinimumHeight(static_cast<int>(std::ceil(theme.rowMinHeight())));
}

QString JsonAddFieldRow::label(const AddFieldListItem& item)
{
    // An array of strings yields "+ Add " followed by the name of the string type. Without an
    // itemType the row falls through to the general labels.
    if (item.isArrayItem && item.itemType) {
        return platform::localized("+ Add ", "+ 添加 ") + jsonFieldTypeName(*item.itemType);
    }
    if (item.parentId == kJsonRootParentId) {
        return platform::localized("+ Add root field", "+ 添加根字段");
    }
    return platform::localized("Add", "添加");
}

void JsonAddFieldRow::press()
{
    if (!m_controller) {
        return;
    }
    if (m_item.isArrayItem) {
        m_controller->addArrayItem(m_item.parentId);
        // An empty array has no item to copy: the controller opened the picker instead.
        if (!m_controller->picker() || m_controller->picker()->parentId != m_item.parentId) {
            return;
        }
    }
    (void)JsonAddFieldDialog::show(window(), m_controller, m_item.depth, m_item.parentId);
}

void JsonAddFieldRow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Without a branch stem there is no guide to continue.
    if (!m_item.branchStemOnlyColumn) {
        return;
    }
    const JsonEditorTheme theme(this);
    QColor color = theme.scheme().outlineVariant;
    color.setAlphaF(0.55);
    QPainter painter(this);
    JsonTreeGuide::positionedGuide(this, m_item.depth, color).paint(painter, QRectF(rect()));
}

} // namespace mirt::properties
