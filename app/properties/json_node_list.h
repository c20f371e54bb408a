#pragma once

#include "properties/flat_list_item.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace mirt::properties {

class JsonNodeRow;
class JsonTreeController;

// The form: one row per visible node and one add row per expanded container, stacked at their
// full height inside the host's scroll area. Rows are kept by node id across rebuilds, so a
// field being edited survives changes elsewhere in the tree.
class JsonNodeList final : public QWidget {
    Q_OBJECT
public:
    // Builds the widget of an add row; the list lays it out and deletes it on the next rebuild.
    using AddRowFactory = std::function<QWidget*(const AddFieldListItem& item, bool enabled, QWidget* parent)>;

    JsonNodeList(JsonTreeController* controller, bool enabled, QWidget* parent = nullptr);

    // Without a factory, add rows take no space.
    void setAddRowFactory(AddRowFactory factory);
    void setEnabledForEditing(bool enabled);

    [[nodiscard]] JsonNodeRow* rowFor(const QString& nodeId) const { return m_rows.value(nodeId); }
    [[nodiscard]] QList<JsonNodeRow*> rows() const;

    void rebuild();

private:
    QPointer<JsonTreeController> m_controller;
    bool m_enabled;
    AddRowFactory m_addRowFactory;
    QVBoxLayout* m_layout = nullptr;
    QHash<QString, JsonNodeRow*> m_rows;
    QList<QWidget*> m_addRows;
};

} // namespace mirt::properties
