#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace mirt::notes {

// What the note list reads of the shell: whether the core is ready. The composition root
// connects the bootstrap state once the container exists; tests connect their own source.
class NoteListLinks final : public QObject {
    Q_OBJECT
public:
    struct CoreReadiness {
        bool isReady = false;
        // The bootstrap error's text; empty when there is none.
        QString errorText;
    };
    using ReadReadiness = std::function<CoreReadiness()>;

    NoteListLinks() = default;

    // Until connected, the core counts as ready once the binding layer is initialised.
    [[nodiscard]] CoreReadiness coreReadiness() const;
    // `source` announces every replacement of the bootstrap state; `read` reads it.
    void connectCoreReadiness(platform::NotifierBase* source, ReadReadiness read);

signals:
    void coreReadinessChanged();

private:
    QPointer<platform::NotifierBase> m_coreSource;
    ReadReadiness m_readReadiness;
    QMetaObject::Connection m_coreConnection;
};

inline const platform::Provider<NoteListLinks> noteListLinksProvider{"noteListLinksProvider"};

} // namespace mirt::notes
