#pragma once

#include "preview/note_detail_screen.h"

#include <QString>
#include <optional>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The "note/:noteId" route's page: the narrow note page joined to the shell (the router, the
// hand-over counter, the share processing state, the editor's palette and note commands and
// the properties panel of its drawer).
class NoteDetailPageBuilder final {
public:
    // `noteId` none: a new note.
    [[nodiscard]] static QWidget* build(platform::ProviderContainer& container,
                                        std::optional<QString> noteId, QString openSource);
    // Hands a kept page (one `build` made) the route's note and source.
    static void update(QWidget* page, std::optional<QString> noteId, QString openSource);
    // The page's joins to the shell; `withEditor` false leaves the editor out (the page's own
    // rules on their own).
    [[nodiscard]] static preview::NoteDetailScreen::Environment
    environment(platform::ProviderContainer& container, bool withEditor = true);
    // Tells `page` when its route has left the router's stack.
    static void watchRoute(platform::ProviderContainer& container, preview::NoteDetailScreen& page);
};

} // namespace mirt::shell
