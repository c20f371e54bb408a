/*
 * Keeps a column of widgets in step with the controller's flat list of nodes and add-field
 * entries. Every change ends in rebuild, which empties the layout and fills it again in list
 * order. Node rows are found again by node id and updated, so a row that is being edited keeps its
 * widget, while add-field rows are made anew each time.
 */
#include "properties/json_node_list.h"

#include "properties/json_node_row.h"
#include "properties/json_node_row_context.h"
#include "properties/json_tree_controller.h"

#include <QVBoxLayout>

namespace mirt::properties {

JsonNodeList::JsonNodeList(JsonTreeController* controller, bool enabled, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_enabled(enabled)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Ties this widget's minimum and maximum size to the layout's, so it grows and shrinks with
    // its rows.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (controller != nullptr) {
        controller->setFrameHost(this);
        connect(controller, &JsonTreeController::changed, this, &JsonNodeList::rebuild);
        // Commits change values without a structural notice; rows show the tree's values.
        connect(&controller->exportNotifier(), &platform::NotifierBase::changed, this, &JsonNodeList::rebuild);
    }
    rebuild();
}

void JsonNodeList::setAddRowFactory(AddRowFactory factory)
{
    m_addRowFactory = std::move(factory);
    // The constructor's rebuild ran without a factory and left out the add-field entries; this one
    // brings them in.
    rebuild();
}

void JsonNodeList::setEnabledForEditing(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        rebuild();
    }
}

QList<JsonNodeRow*> JsonNodeList::rows() const
{
    // Read from the layout because the m_rows hash has no order; the cast leaves out the add-field
    // widgets.
    QList<JsonNodeRow*> ordered;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* row = qobject_cast<JsonNodeRow*>(m_layout->itemAt(i)->widget())) {
            ordered << row;
        }
    }
    return ordered;
}

void JsonNodeList::rebuild()
{
    // With the controller gone, the rows already there are left as they are.
    if (!m_controller) {
        return;
    }
    const std::vector<FlatListItem> items = m_controller->buildFlatList();
    const QHash<QString, JsonNodeRowContext> contexts = buildNodeRowContextMap(m_controller->roots());

    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // takeAt hands over the layout item; deleting it does not delete the row widget, which is
        // still needed below.
        delete item;
    }
    for (QWidget* addRow : std::as_const(m_addRows)) {
        addRow->hide();
        // Deleted later, since the rebuild may have been set off by a click inside this very
        // widget.
        addRow->deleteLater();
    }
    m_addRows.clear();

    QHash<QString, JsonNodeRow*> kept;
    for (const FlatListItem& item : items) {
        if (const auto* nodeItem = std::get_if<NodeListItem>(&item)) {
            const JsonNode& node = nodeItem->row.node;
            const JsonNodeRowContext context = contexts.value(node.id, JsonNodeRowContext{});
            // take also removes the entry, so what is left in m_rows after the loop is exactly the
            // rows whose nodes are no longer listed. An id not seen before gives null and gets a
            // new row.
            JsonNodeRow* row = m_rows.take(node.id);
            if (row != nullptr) {
                row->updateNode(node, nodeItem->row.depth, context, m_enabled);
            } else {
                row = new JsonNodeRow(node, nodeItem->row.depth, m_controller, context, m_enabled, this);
            }
            kept.insert(node.id, row);
            m_layout->addWidget(row);
            row->show();
        } else if (m_addRowFactory) {
            // The factory may return null, in which case the entry gets no widget.
            if (QWidget* addRow = m_addRowFactory(std::get<AddFieldListItem>(item), m_enabled, this)) {
                m_addRows << addRow;
                m_layout->addWidget(addRow);
                addRow->show();
            }
        }
    }
    // Rows of nodes no longer visible go after this turn: one may be handling its own event.
    for (JsonNodeRow* gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
}

} // namespace mirt::properties
