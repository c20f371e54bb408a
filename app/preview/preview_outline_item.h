#pragma once

#include <QString>

namespace mirt::preview {

// One heading of the preview's outline: level 1 to 6 and its trimmed title.
struct PreviewOutlineItem {
    int level = 1;
    QString title;

    bool operator==(const PreviewOutlineItem&) const = default;
};

} // namespace mirt::preview
