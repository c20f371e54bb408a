#pragma once

#include "platform/provider.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// Turns files shared while the application runs into a note. The desktop has no share source,
// so nothing ever arrives and the hand-over completes at once.
class ShareIntentNoteHandler final {
public:
    QCoro::Task<void> handleWarmShare(QStringList sharedFiles, double windowWidth);
};

inline const platform::Provider<ShareIntentNoteHandler> shareIntentNoteHandlerProvider{
    "shareIntentNoteHandlerProvider"};

} // namespace mirt::shell
