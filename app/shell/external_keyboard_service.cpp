/*
 * Provides one process-wide service, built on first use, whose init() only sets a flag.
 */
#include "shell/external_keyboard_service.h"

namespace mirt::shell {

ExternalKeyboardService& ExternalKeyboardService::instance()
{
    static ExternalKeyboardService service;
    return service;
}

QCoro::Task<void> ExternalKeyboardService::init()
{
    m_initialised = true;
    co_return;
}

} // namespace mirt::shell
