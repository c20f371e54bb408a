/*
 * Finishes a share at once, using neither files nor width.
 */
#include "shell/share_intent_note_handler.h"

namespace mirt::shell {

QCoro::Task<void> ShareIntentNoteHandler::handleWarmShare(QStringList, double)
{
    co_return;
}

} // namespace mirt::shell
