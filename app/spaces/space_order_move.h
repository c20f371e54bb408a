#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::spaces {

class SpaceListNotifier;

// One drag in the space settings list, turned into the moved space and its new neighbours.
struct SpaceOrderMove {
    QString movedId;
    // The index of the moved space in the new order.
    int newIndex = 0;
    // The space now directly before the moved one; none when it became the first.
    std::optional<QString> previousId;
    // The space now directly after it; none when it became the last.
    std::optional<QString> nextId;
    // The whole new order, as the list shows it at once.
    QStringList order;

    // `dropIndex` counts the positions of the list before the row was lifted, so a move down
    // lands one place higher than it. None for an index outside the list.
    [[nodiscard]] static std::optional<SpaceOrderMove> fromDrag(const QStringList& ids,
                                                                int oldIndex, int dropIndex);

    // Hands the move to the space list, which shows it at once and puts the old order back
    // when the core refuses it. The list takes (moved, next, previous) and the core
    // (moved, previous, next): this is the one place that pairs them.
    [[nodiscard]] QCoro::Task<void> apply(SpaceListNotifier& spaces) const;

    bool operator==(const SpaceOrderMove&) const = default;
};

QDebug operator<<(QDebug debug, const SpaceOrderMove& move);

} // namespace mirt::spaces
