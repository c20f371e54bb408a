// localApiStart: starts the loopback JSON API over the open notes store.

#include "abi/operation_registry.h"
#include "localapi/local_api.h"

using vesko::wire::Reader;
using vesko::wire::Writer;

VESKO_CORE_OPERATIONS(localApi)
{
    ops.add(vesko::wire::Op::localApiStart,
            [](Reader&, Writer& out) { out.writeUtf8(vesko::localapi::LocalApi::start()); });
}
