// getTimeZone: the system's IANA time-zone name.

#include "abi/operation_registry.h"

#include <QByteArray>
#include <QTimeZone>

using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

QByteArray systemTimeZoneName()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // Without a configured zone Qt answers an empty id; the scripts then work in UTC.
    return id.isEmpty() ? QByteArrayLiteral("UTC") : id;
}

} // namespace

VESKO_CORE_OPERATIONS(timeZone)
{
    ops.add(vesko::wire::Op::getTimeZone,
            [](Reader&, Writer& out) { out.writeText(QString::fromUtf8(systemTimeZoneName())); });
}
