#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace mirt::spaces {

// What the space list reads of holders in higher layers: the core's readiness (the shell's
// bootstrap state) and the note list's state. The composition root connects both once the
// container exists; tests connect their own sources.
class SpaceListLinks final : public QObject {
    Q_OBJECT
public:
    struct CoreReadiness {
        bool isReady = false;
        // The bootstrap error's text; empty when there is none.
        QString errorText;
    };
    using ReadReadiness = std::function<CoreReadiness()>;
    using ReadIsLoading = std::function<bool()>;

    SpaceListLinks() = default;

    // Until connected, the core counts as ready once the binding layer is initialised.
    [[nodiscard]] CoreReadiness coreReadiness() const;

    // `source` announces every replacement of the bootstrap state; `read` reads it.
    void connectCoreReadiness(platform::NotifierBase* source, ReadReadiness read);
    // `source` announces every new note list state; `isLoading` reads its loading flag.
    void connectNoteList(platform::NotifierBase* source, ReadIsLoading isLoading);

signals:
    void coreReadinessChanged();
    // The note list published a new state that is not loading.
    void noteListSettled();

private:
    QPointer<platform::NotifierBase> m_coreSource;
    ReadReadiness m_readReadiness;
    QPointer<platform::NotifierBase> m_noteListSource;
    QMetaObject::Connection m_coreConnection;
    QMetaObject::Connection m_noteListConnection;
};

inline const platform::Provider<SpaceListLinks> spaceListLinksProvider{"spaceListLinksProvider"};

} // namespace mirt::spaces
