#pragma once

#include "spaces/filter_state.h"
#include "spaces/space_list_notifier.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::shell {

// Which bar the narrow home screen shows; the first matching case wins.
enum class HomeNarrowAppBarKind {
    // The publish tab's site preview fills the page.
    none,
    // Selection mode is on (on either tab).
    selection,
    publish,
    filter,
};

// What the narrow app bar shows, decided from the holders it watches.
struct HomeNarrowAppBarModel {
    struct Input {
        bool publishTab = false;
        bool narrowPreviewSurfaceVisible = false;
        bool selectionMode = false;
        qsizetype selectedCount = 0;
        qsizetype rowCount = 0;
        spaces::FilterState filter;
        const spaces::SpaceListValue* spaces = nullptr;
        bool chinese = false;
    };

    HomeNarrowAppBarKind kind = HomeNarrowAppBarKind::filter;
    QString title;
    // The filter's tag, "#" and its display form; none without a tag.
    std::optional<QString> tagLine;
    // Selection: every loaded row is selected (and there is at least one).
    bool allSelected = false;
    QString selectionActionLabel;
    // The filter bar's "New Note" button (never in the trash).
    bool showNewNote = false;

    [[nodiscard]] static HomeNarrowAppBarModel from(const Input& input);
    // The filter bar's title for the filter type.
    [[nodiscard]] static QString filterTitle(const spaces::FilterState& filter,
                                             const spaces::SpaceListValue* spaces, bool chinese);
};

} // namespace mirt::shell
