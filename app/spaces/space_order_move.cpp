/*
 * Computes where a dragged space ends up and which spaces then surround it, and passes the result
 * on to the space list.
 */
#include "spaces/space_order_move.h"

#include "spaces/space_list_notifier.h"

namespace mirt::spaces {

std::optional<SpaceOrderMove> SpaceOrderMove::fromDrag(const QStringList& ids, int oldIndex,
                                                       int dropIndex)
{
    if (oldIndex < 0 || oldIndex >= ids.size() || dropIndex < 0 || dropIndex > ids.size()) {
        return std::nullopt;
    }
    QStringList order = ids;
    const QString moved = order.takeAt(oldIndex);
    // Lifting the row moves those behind it one place up. For a, b, c, d with index 0 dropped at
    // 3, the rest is b, c, d, the target is 2 and the order b, c, a, d, with c before and d after.
    // A drop at the row's own index, or one past it, yields the old order, still as a move.
    const int at = oldIndex < dropIndex ? dropIndex - 1 : dropIndex;
    order.insert(at, moved);
    SpaceOrderMove move;
    move.movedId = moved;
    move.newIndex = at;
    if (at > 0) {
        move.previousId = order.at(at - 1);
    }
    if (at + 1 < order.size()) {
        move.nextId = order.at(at + 1);
    }
    move.order = std::move(order);
    return move;
}

QCoro::Task<void> SpaceOrderMove::apply(SpaceListNotifier& spaces) const
{
    co_await spaces.updateOrder(movedId, nextId, previousId);
}

QDebug operator<<(QDebug debug, const SpaceOrderMove& move)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "SpaceOrderMove(" << move.movedId << " -> " << move.newIndex
                    << ", previous=" << move.previousId.value_or(QStringLiteral("<none>"))
                    << ", next=" << move.nextId.value_or(QStringLiteral("<none>")) << ", "
                    << move.order << ')';
    return debug;
}

} // namespace mirt::spaces
