/*
 * Builds the CoreLibStateError for operations an implementation leaves out, with the operation's
 * name in its text.
 */
#include "core_bridge/core_lib_api.h"

namespace mirt::core_bridge::detail {

void throwNotProvided(const char* operation)
{
    throw CoreLibStateError(QStringLiteral("%1 is not provided by this core interface")
                                .arg(QString::fromLatin1(operation)));
}

} // namespace mirt::core_bridge::detail
