#pragma once

#include "preview/preview_outline_item.h"

#include <QJsonValue>
#include <QList>
#include <functional>
#include <optional>

namespace mirt::preview {

class PreviewPageBridge;

// The outline messages of the page ("outlineList", "outlineActiveIndex") read into outline
// changes, and the handlers that deliver them to a screen's outline.
class PreviewOutlineMessages final {
public:
    struct Sink {
        // None: clear the outline; a list: replace its items.
        std::function<void(const std::optional<QList<PreviewOutlineItem>>&)> updateItems;
        // None: no active heading.
        std::function<void(std::optional<int>)> updateActiveIndex;
    };

    enum class ListKind { clear, items, invalid };
    struct ListMessage {
        ListKind kind = ListKind::invalid;
        QList<PreviewOutlineItem> items;
    };
    struct ActiveMessage {
        bool valid = false;
        std::optional<int> index;
    };

    // Undefined (no argument): clear; a list: each entry whose level, as an integer, lies in
    // 1…6 and whose trimmed title is not empty, in order; anything else: invalid.
    [[nodiscard]] static ListMessage readOutlineList(const QJsonValue& firstArgument);
    // Null: none; a number: its integer; anything else: invalid.
    [[nodiscard]] static ActiveMessage readActiveIndex(const QJsonValue& firstArgument);

    // Registers both handlers on the bridge; invalid messages are logged and change nothing.
    static void registerHandlers(PreviewPageBridge& bridge, Sink sink);
};

} // namespace mirt::preview
