/*
 * Connects the space list to the sources of core readiness and note list state and passes their
 * changes on as its own signals; connecting a new source replaces the one before.
 */
#include "spaces/space_list_links.h"

#include "core_bridge/core_lib.h"

namespace mirt::spaces {

SpaceListLinks::CoreReadiness SpaceListLinks::coreReadiness() const
{
    // The source is a guarded pointer, so once it has been destroyed its reader is no longer
    // called and the binding layer answers again.
    if (m_readReadiness && m_coreSource) {
        return m_readReadiness();
    }
    return CoreReadiness{core_bridge::CoreLib::instance().isInitialised(), {}};
}

void SpaceListLinks::connectCoreReadiness(platform::NotifierBase* source, ReadReadiness read)
{
    disconnect(m_coreConnection);
    m_coreSource = source;
    m_readReadiness = std::move(read);
    if (source != nullptr) {
        m_coreConnection = connect(source, &platform::NotifierBase::changed, this,
                                   &SpaceListLinks::coreReadinessChanged);
    }
    // The new reader may answer differently from the last one, so listeners are told at once,
    // without waiting for the source to change.
    emit coreReadinessChanged();
}

void SpaceListLinks::connectNoteList(platform::NotifierBase* source, ReadIsLoading isLoading)
{
    disconnect(m_noteListConnection);
    m_noteListSource = source;
    if (source != nullptr && isLoading) {
        m_noteListConnection = connect(source, &platform::NotifierBase::changed, this,
                                       [this, isLoading = std::move(isLoading)] {
                                           if (!isLoading()) {
                                               emit noteListSettled();
                                           }
                                       });
    }
}

} // namespace mirt::spaces
