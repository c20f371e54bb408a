#pragma once

#include "platform/localized_text.h"

#include <QString>
#include <optional>

namespace mirt::properties {

class JsonTreeController;

// The add-field dialog's title and, below it, the path of the container that grows.
struct JsonAddFieldTitles {
    QString title;
    std::optional<QString> subtitle;

    [[nodiscard]] static JsonAddFieldTitles resolve(const JsonTreeController& controller,
                                                    std::optional<platform::LocalizationKind> localization,
                                                    const QString& parentId);

    bool operator==(const JsonAddFieldTitles&) const = default;
};

} // namespace mirt::properties
