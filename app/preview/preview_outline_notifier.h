#pragma once

#include "platform/notifier.h"
#include "preview/preview_outline_item.h"

#include <QList>
#include <optional>

namespace mirt::preview {

// The headings a preview page reports and the one at its reading position. No value equality:
// each replacement is a change for the watchers.
struct PreviewOutlineState {
    QList<PreviewOutlineItem> items;
    // An index into items, or none.
    std::optional<int> activeIndex;
};

// The outline of one preview screen, fed by the page's outline messages. A resent identical
// list keeps the active heading and publishes nothing; an active index outside the list is
// dropped with a warning.
class PreviewOutlineNotifier final : public platform::Notifier<PreviewOutlineState> {
    Q_OBJECT
public:
    PreviewOutlineNotifier() = default;

    void updateItems(const QList<PreviewOutlineItem>& items);
    // Ignored while there are no items.
    void updateActiveIndex(std::optional<int> index);
    void clear();

    // None stays none, an index inside [0, count) stays, anything else becomes none (logged).
    [[nodiscard]] static std::optional<int> normalizeIndex(std::optional<int> index, int count);
};

} // namespace mirt::preview
