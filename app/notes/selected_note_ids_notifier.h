#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <QString>
#include <QStringList>

namespace mirt::notes {

// The notes chosen for a multi-note action, in the order they were chosen.
class SelectedNoteIdsNotifier final : public platform::Notifier<QStringList> {
    Q_OBJECT
public:
    SelectedNoteIdsNotifier() = default;

    // Appends the id unless it is already chosen.
    void add(const QString& id);
    void remove(const QString& id);
    void toggle(const QString& id);
    void clear() { setState({}); }
    // The list view's range selection replaces the whole list.
    void replace(QStringList ids) { setState(std::move(ids)); }
};

inline const platform::Provider<SelectedNoteIdsNotifier> selectedNoteIdsProvider{
    "selectedNoteIdsProvider"};

} // namespace mirt::notes
