/*
 * Answers whether the core is ready, from a connected source while that source lives and from the
 * binding layer otherwise.
 */
#include "notes/note_list_links.h"

#include "core_bridge/core_lib.h"

namespace mirt::notes {

NoteListLinks::CoreReadiness NoteListLinks::coreReadiness() const
{
    // The guarded pointer turns null once the source is destroyed, so its reader is not called
    // after that.
    if (m_readReadiness && m_coreSource) {
        return m_readReadiness();
    }
    return CoreReadiness{core_bridge::CoreLib::instance().isInitialised(), {}};
}

void NoteListLinks::connectCoreReadiness(platform::NotifierBase* source, ReadReadiness read)
{
    disconnect(m_coreConnection);
    m_coreSource = source;
    m_readReadiness = std::move(read);
    if (source != nullptr) {
        m_coreConnection = connect(source, &platform::NotifierBase::changed, this,
                                   &NoteListLinks::coreReadinessChanged);
    }
    emit coreReadinessChanged();
}

} // namespace mirt::notes
