#pragma once

#include <QMetaType>

namespace mirt::publish {

// Marks a site form that closed after a successful save.
struct PublishSiteFormResult {
    bool operator==(const PublishSiteFormResult&) const = default;
};

} // namespace mirt::publish

Q_DECLARE_METATYPE(mirt::publish::PublishSiteFormResult)
