#pragma once

#include <QString>
#include <QStringView>

namespace mirt::engine {

// User-perceived characters (extended grapheme clusters) of a text, addressed by UTF-16 offsets.
class GraphemeText final {
public:
    GraphemeText() = delete;

    [[nodiscard]] static int count(QStringView text);
    // The offset of the cluster boundary before `offset` (0 at the start).
    [[nodiscard]] static int previousBoundary(QStringView text, int offset);
    // The offset of the cluster boundary after `offset` (the text's length at the end).
    [[nodiscard]] static int nextBoundary(QStringView text, int offset);
    // The offset at which cluster number `index` starts; the length when past the end.
    [[nodiscard]] static int offsetOfCluster(QStringView text, int index);
};

} // namespace mirt::engine
