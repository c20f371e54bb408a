#pragma once

#include "core_bridge/space_tag_records.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"
#include "spaces/filter_state.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/tag_tree_state.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::spaces {

// Fetches one level of the tag tree: (parent id or none for the top level, space id, deleted
// flag) -> the level's tags in the core's order.
using TagTreeLevelFetch = std::function<QCoro::Task<core_bridge::TagListWithNoteCountOut>(
    std::optional<QString> parentId, std::optional<QString> spaceId, bool isDeleted)>;

// The replaceable fetch through which every tag tree load goes; by default the core's
// tagListWithNoteCount. Tests put their own here.
TagTreeLevelFetch& tagListWithNoteCountFn();

// The sidebar's tag tree: levels loaded on demand, for the note filter's space. Lives for the
// whole process. A change of the filter's space reloads the tree from the top; a change of its
// tag only moves the selection marks. Every load is numbered: an answer that was asked for
// before the filter's space changed or before a newer root load is dropped, so the tree always
// shows the current filter's tags. GUI thread only.
class TagTreeController final : public platform::Notifier<TagTreeState> {
    Q_OBJECT
public:
    explicit TagTreeController(FilterStateNotifier& filter);

    // The top level (nothing while a root load or a non-silent refresh runs). Keeps the
    // expansions and drops the other levels.
    QCoro::Task<void> loadRootTags();
    // One tag's children, merged into the tree that is current when they arrive.
    QCoro::Task<void> loadChildren(QString parentId);
    // Reloads every loaded level, depth first; levels of tags that are gone disappear. Silent
    // leaves the loading flag alone. Expansions (and levels) made meanwhile survive it.
    QCoro::Task<void> refresh(bool silent = false);
    // Forgets levels and expansions and loads the top level again.
    QCoro::Task<void> reloadRoot();
    void updateExpansion(const QString& id, bool expanded);
    // A tap on a tag's arrow: loads its level first when it is collapsed and not loaded (a
    // failure leaves it collapsed), then flips it. Never fails.
    QCoro::Task<void> toggleExpansion(QString id);

private:
    struct Scope {
        std::optional<QString> spaceId;
        bool isDeleted = false;
    };

    void onFilterChanged();
    [[nodiscard]] Scope scope() const;
    [[nodiscard]] QString selectedNormalPath() const;
    [[nodiscard]] QList<TagNodeData>
    nodesOf(const core_bridge::TagListWithNoteCountOut& level) const;
    [[nodiscard]] bool isRefreshing() const { return m_refreshGeneration == m_generation; }

    FilterStateNotifier& m_filter;
    FilterState m_previousFilter;
    // Bumped by every root load and every reset; answers of an older number are dropped.
    quint64 m_generation = 0;
    // The number under which the running refresh started; a refresh of an older number no
    // longer blocks a new one.
    std::optional<quint64> m_refreshGeneration;
};

inline const platform::Provider<TagTreeController> tagTreeControllerProvider{
    "tagTreeControllerProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<TagTreeController>(container.read(filterStateProvider));
    }};

} // namespace mirt::spaces
