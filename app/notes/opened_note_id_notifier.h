#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <QString>
#include <optional>

namespace mirt::notes {

// The id of the note open in the wide layout's editor; none when no note is open. Whoever
// opens a note writes the id; the editor follows it.
class OpenedNoteIdNotifier final : public platform::Notifier<std::optional<QString>> {
    Q_OBJECT
public:
    OpenedNoteIdNotifier() = default;

    void set(std::optional<QString> noteId) { setState(std::move(noteId)); }
};

inline const platform::Provider<OpenedNoteIdNotifier> openedNoteIdProvider{
    "openedNoteIdProvider"};

} // namespace mirt::notes
