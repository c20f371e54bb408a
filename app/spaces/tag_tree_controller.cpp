/*
 * Keeps a tree of tags in step with the note filter, fetching it level by level and publishing
 * each change through setState. The node map holds one list per loaded parent id, with the top
 * level under the null string. Each load notes m_generation before it waits and compares it
 * afterwards; root loads and resets raise the number, so older answers are dropped. Child loads
 * and refreshes do not raise it and may therefore overlap, which is why they merge into the state
 * found on arrival. After every wait the controller may be gone, so a QPointer is tested before
 * any member is touched.
 */
#include "spaces/tag_tree_controller.h"

#include "core_bridge/core_lib.h"
#include "platform/logging.h"
#include "spaces/tag_utils.h"

#include <QPointer>
#include <vector>

MIRT_LOGGING_CATEGORY(lcTagTree, "mirt.spaces.tag_tree")

namespace mirt::spaces {

using core_bridge::TagListItem;
using core_bridge::TagListWithNoteCountOut;

namespace {

QString shown(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("null"));
}

// Call it only inside a catch block, because it reads the exception being handled there.
QString describeCurrentFailure()
{
    return platform::Logging::describe(std::current_exception());
}

} // namespace

// Returns a reference to one function object shared by the process, so assigning to the result
// redirects every later load until it is assigned again.
TagTreeLevelFetch& tagListWithNoteCountFn()
{
    static TagTreeLevelFetch fetch = [](std::optional<QString> parentId,
                                        std::optional<QString> spaceId, bool isDeleted) {
        return core_bridge::coreApi().tagListWithNoteCount(std::move(parentId), std::move(spaceId),
                                                           isDeleted);
    };
    return fetch;
}

// Takes a copy of the current filter, so that the first change signal has something to compare
// with. Nothing is loaded here.
TagTreeController::TagTreeController(FilterStateNotifier& filter)
    : m_filter(filter), m_previousFilter(filter.state())
{
    connect(&m_filter, &FilterStateNotifier::changed, this, &TagTreeController::onFilterChanged);
}

// Loads call this once at their start and keep the copy, so all requests of one refresh ask for
// the same space even if the filter moves meanwhile.
TagTreeController::Scope TagTreeController::scope() const
{
    const FilterState& filter = m_filter.state();
    return {filter.spaceId, filter.type() == FilterType::trash};
}

QString TagTreeController::selectedNormalPath() const
{
    return TagUtils::normalizeFullPath(m_filter.state().tagFullPath);
}

// Marks each node against the path selected now, not the one selected when the request was sent.
// Needs level.items to be set; the order of the answer is kept.
QList<TagNodeData> TagTreeController::nodesOf(const TagListWithNoteCountOut& level) const
{
    const QString selected = selectedNormalPath();
    QList<TagNodeData> nodes;
    for (const TagListItem& item : *level.items) {
        nodes.append(TagNodeData::fromItem(item, selected));
    }
    return nodes;
}

void TagTreeController::onFilterChanged()
{
    // Stores the new filter and hands back the old one in one step, so the next signal compares
    // with this one.
    const FilterState previous = std::exchange(m_previousFilter, m_filter.state());
    const FilterState& current = m_previousFilter;
    if (previous.tagFullPath != current.tagFullPath) {
        qCDebug(lcTagTree).noquote()
            << QStringLiteral("[TagTreeController] tagFullPath 变化: ")
            << shown(previous.tagFullPath) << "→" << shown(current.tagFullPath);
        // The selection is only a mark on loaded nodes, so moving it rewrites the marks and needs
        // no fetch.
        setState(state().withNodeMap(TagTreeState::marked(state().nodeMap, selectedNormalPath())));
    }
    if (previous.spaceId != current.spaceId) {
        qCDebug(lcTagTree).noquote()
            << QStringLiteral("[TagTreeController] 筛选变化，重新加载: spaceId=")
            << shown(previous.spaceId) << "→" << shown(current.spaceId)
            << ", type=" << static_cast<int>(previous.type()) << "→"
            << static_cast<int>(current.type());
        // The lambda captures nothing and takes the pointer as a parameter, because a coroutine
        // keeps its parameters alive while it waits, whereas captures would die with the temporary
        // lambda. The catch is needed because nobody awaits this task.
        [](QPointer<TagTreeController> self) -> QCoro::Task<void> {
            try {
                co_await self->reloadRoot();
            } catch (...) {
                // Logged by the load; the tree shows "No tags" until the next reload.
            }
        }(QPointer(this));
    }
}

QCoro::Task<void> TagTreeController::reloadRoot()
{
    // Makes every running load and refresh stale before the state is emptied, so none of them can
    // put old levels back. Clearing the state comes before loadRootTags, whose guard would
    // otherwise see the loading flag of the abandoned load and return at once. With number 4 at
    // the start, this makes it 5 and loadRootTags makes it 6.
    ++m_generation;
    m_refreshGeneration.reset();
    setState(TagTreeState{});
    co_await loadRootTags();
}

QCoro::Task<void> TagTreeController::loadRootTags()
{
    if (state().isLoading) {
        co_return;
    }
    // Raising the number also outdates a silent refresh and any child loads in progress, since
    // this load is about to replace the whole map.
    const quint64 generation = ++m_generation;
    const Scope scope = this->scope();
    setState(state().withLoading(true));
    qCDebug(lcTagTree).noquote() << QStringLiteral("[TagTreeController] loadRootTags: spaceId=")
                                 << shown(scope.spaceId) << ", isDeleted=" << scope.isDeleted;
    QPointer self(this);
    TagListWithNoteCountOut level;
    try {
        auto fetch = tagListWithNoteCountFn()(std::nullopt, scope.spaceId, scope.isDeleted);
        level = co_await std::move(fetch);
    } catch (...) {
        qCDebug(lcTagTree).noquote()
            << QStringLiteral("[TagTreeController] 加载根标签失败: ") << describeCurrentFailure();
        // self is tested first, because reading the number of a deleted controller is not allowed.
        // A stale failure ends quietly and leaves the loading flag to whichever load now owns it.
        if (!self || generation != self->m_generation) {
            co_return;
        }
        setState(state().withLoading(false));
        throw;
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    qCDebug(lcTagTree).noquote() << QStringLiteral("[TagTreeController] loadRootTags 完成: ")
                                 << level.items->size() << QStringLiteral(" 个标签");
    // A map with only the top level replaces the old one, so child levels must be fetched again;
    // the rest of the state, such as the expansions, is carried over.
    TagTreeState::NodeMap map;
    map.insert(QString(), nodesOf(level));
    TagTreeState next = state().withNodeMap(std::move(map));
    next.isLoading = false;
    setState(std::move(next));
}

QCoro::Task<void> TagTreeController::loadChildren(QString parentId)
{
    // The number is read but not raised, so children of several tags can load side by side without
    // cancelling each other or a refresh.
    const quint64 generation = m_generation;
    const Scope scope = this->scope();
    qCDebug(lcTagTree).noquote() << QStringLiteral("[TagTreeController] loadChildren: parentId=")
                                 << parentId << ", spaceId=" << shown(scope.spaceId)
                                 << ", isDeleted=" << scope.isDeleted;
    QPointer self(this);
    TagListWithNoteCountOut level;
    try {
        auto fetch = tagListWithNoteCountFn()(parentId, scope.spaceId, scope.isDeleted);
        level = co_await std::move(fetch);
    } catch (...) {
        qCDebug(lcTagTree).noquote()
            << QStringLiteral("[TagTreeController] 加载子节点失败: ") << describeCurrentFailure();
        if (!self || generation != self->m_generation) {
            co_return;
        }
        throw;
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    qCDebug(lcTagTree).noquote() << QStringLiteral(
                                        "[TagTreeController] loadChildren 完成: parentId=")
                                 << parentId << ", " << level.items->size()
                                 << QStringLiteral(" 个子标签");
    // Read after the wait, so levels that other loads added in the meantime are kept.
    TagTreeState::NodeMap map = state().nodeMap;
    map.insert(parentId, nodesOf(level));
    setState(state().withNodeMap(TagTreeState::marked(map, selectedNormalPath())));
}

QCoro::Task<void> TagTreeController::refresh(bool silent)
{
    // isRefreshing compares numbers: a refresh begun under 4 stops counting once a root load has
    // made the number 5, and a new refresh may start although the old one has not returned yet.
    if (isRefreshing() || state().isLoading) {
        co_return;
    }
    const quint64 generation = m_generation;
    m_refreshGeneration = generation;
    if (!silent) {
        setState(state().withLoading(true));
    }
    qCDebug(lcTagTree).noquote()
        << QStringLiteral("[TagTreeController] refresh: 开始刷新所有已加载的节点 silent=")
        << silent;
    const TagTreeState::NodeMap oldMap = state().nodeMap;
    const Scope scope = this->scope();
    QPointer self(this);
    // A stale refresh returns without resetting m_refreshGeneration or the loading flag, since
    // both may already belong to a newer load.
    const auto stale = [&] { return !self || generation != self->m_generation; };
    TagTreeState::NodeMap fresh;
    try {
        auto top = tagListWithNoteCountFn()(std::nullopt, scope.spaceId, scope.isDeleted);
        const TagListWithNoteCountOut topLevel = co_await std::move(top);
        if (stale()) {
            co_return;
        }
        fresh.insert(QString(), nodesOf(topLevel));
        // Depth first, one request at a time, only below levels that were loaded before.
        std::vector<QString> pending;
        // Pushes in reverse so that the first tag is popped first. For siblings a, b the stack
        // gets b, a; a is taken, its children go on top, and b waits until they are done.
        const auto pushChildren = [&](const QList<TagNodeData>& nodes) {
            for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
                pending.push_back(it->id);
            }
        };
        pushChildren(fresh.value(QString()));
        while (!pending.empty()) {
            const QString id = pending.back();
            pending.pop_back();
            // Skips tags whose children were never loaded, and ids already fetched, so no id is
            // requested twice.
            if (!oldMap.contains(id) || fresh.contains(id)) {
                continue;
            }
            auto fetch = tagListWithNoteCountFn()(id, scope.spaceId, scope.isDeleted);
            const TagListWithNoteCountOut level = co_await std::move(fetch);
            if (stale()) {
                co_return;
            }
            fresh.insert(id, nodesOf(level));
            pushChildren(fresh.value(id));
        }
    } catch (...) {
        qCDebug(lcTagTree).noquote()
            << QStringLiteral("[TagTreeController] refresh 失败: ") << describeCurrentFailure();
        if (stale()) {
            co_return;
        }
        m_refreshGeneration.reset();
        // Also right for a silent refresh: a root load that had set the flag would have raised the
        // number, and this point would not be reached.
        setState(state().withLoading(false));
        throw;
    }
    // A level opened while the refresh ran stays, when its tag still exists.
    const TagTreeState& current = state();
    QSet<QString> presentIds;
    for (const QList<TagNodeData>& nodes : std::as_const(fresh)) {
        for (const TagNodeData& node : nodes) {
            presentIds.insert(node.id);
        }
    }
    // Only keys new since the start are considered; for levels that were loaded before, the fresh
    // answer decides, including their absence.
    for (auto it = current.nodeMap.cbegin(); it != current.nodeMap.cend(); ++it) {
        if (!oldMap.contains(it.key()) && !fresh.contains(it.key()) &&
            presentIds.contains(it.key())) {
            fresh.insert(it.key(), it.value());
        }
    }
    // Marks everything again, because the selection may have moved between the first and the last
    // answer.
    TagTreeState next = current.withNodeMap(TagTreeState::marked(fresh, selectedNormalPath()));
    next.isLoading = false;
    m_refreshGeneration.reset();
    setState(std::move(next));
    qCDebug(lcTagTree).noquote() << QStringLiteral("[TagTreeController] refresh: 刷新完成");
}

// Changes the set of open ids only and loads nothing. Repeating a call with the same value leaves
// the set as it was.
void TagTreeController::updateExpansion(const QString& id, bool expanded)
{
    QSet<QString> ids = state().expandedNodeIds;
    if (expanded) {
        ids.insert(id);
    } else {
        ids.remove(id);
    }
    setState(state().withExpansions(std::move(ids)));
}

// The id is taken by value because it is needed after the wait, when a caller's string may be
// gone.
QCoro::Task<void> TagTreeController::toggleExpansion(QString id)
{
    const bool expanded = state().isExpanded(id);
    if (!expanded && !state().isNodeLoaded(id)) {
        QPointer self(this);
        try {
            co_await loadChildren(id);
        } catch (...) {
            // Logged by the load; the tag stays collapsed.
            co_return;
        }
        // A load dropped because the tree changed meanwhile opens nothing.
        if (!self || !state().isNodeLoaded(id)) {
            co_return;
        }
    }
    updateExpansion(id, !expanded);
}

} // namespace mirt::spaces
