#pragma once

#include "properties/json_node.h"

#include <QLabel>

namespace mirt::properties {

// The summary of a collapsed container: "3 keys" / "3 个字段", "2 items" / "2 项".
class JsonTypeBadge final : public QLabel {
    Q_OBJECT
public:
    JsonTypeBadge(JsonContainerKind kind, int count, QWidget* parent = nullptr);

    [[nodiscard]] static QString text(JsonContainerKind kind, int count);
};

} // namespace mirt::properties
