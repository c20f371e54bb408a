/*
 * Converts the size map reported by the page into a PageSize.
 */
#include "preview/page_size.h"

#include <cmath>
#include <stdexcept>

namespace mirt::preview {

namespace {

double pageSizeMember(const QVariantMap& map, const char* name)
{
    const QVariant value = map.value(QString::fromLatin1(name));
    // The stored type decides: a text such as "12" is refused, and a missing key gives an invalid
    // variant that takes the default branch. NaN and infinity end in the same throw.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        if (std::isfinite(value.toDouble()))
            return value.toDouble();
        break;
    default:
        break;
    }
    throw std::invalid_argument(std::string("the page size has no numeric \"") + name + "\"");
}

} // namespace

PageSize PageSize::fromJsonMap(const QVariantMap& map)
{
    return PageSize{pageSizeMember(map, "width"), pageSizeMember(map, "height")};
}

} // namespace mirt::preview
