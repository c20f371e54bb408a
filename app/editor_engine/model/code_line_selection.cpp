/*
 * Compares, rebuilds, prints and hashes selections. Containment works on the ordered start and
 * end, so the direction of either selection does not matter, while the hash works on base and
 * extent and so does depend on direction.
 */
#include "editor_engine/model/code_line_selection.h"

#include <QHash>

namespace mirt::engine {

bool CodeLineSelection::contains(const CodeLineSelection& other) const
{
    const CodeLinePosition s = start();
    const CodeLinePosition e = end();
    const CodeLinePosition otherStart = other.start();
    const CodeLinePosition otherEnd = other.end();
    // With both outer lines strictly beyond the other selection, columns cannot matter.
    if (s.index < otherStart.index && otherEnd.index < e.index)
        return true;
    if (otherStart.index < s.index || e.index < otherEnd.index)
        return false;
    if (s.index == otherStart.index && otherStart.offset < s.offset)
        return false;
    if (e.index == otherEnd.index && e.offset < otherEnd.offset)
        return false;
    return true;
}

CodeLineSelection CodeLineSelection::copyWith(std::optional<int> newBaseIndex,
                                              std::optional<int> newBaseOffset,
                                              std::optional<TextAffinity> newBaseAffinity,
                                              std::optional<int> newExtentIndex,
                                              std::optional<int> newExtentOffset,
                                              std::optional<TextAffinity> newExtentAffinity) const
{
    // The values follow the field order of the struct, with both affinities last, which differs
    // from the parameter order.
    return {newBaseIndex.value_or(baseIndex),       newBaseOffset.value_or(baseOffset),
            newExtentIndex.value_or(extentIndex),   newExtentOffset.value_or(extentOffset),
            newBaseAffinity.value_or(baseAffinity), newExtentAffinity.value_or(extentAffinity)};
}

QString CodeLineSelection::toString() const
{
    return QStringLiteral("CodeLineSelection(baseIndex: %1, baseOffset: %2, baseAffinity: %3, "
                          "extentIndex: %4, extentOffset: %5, extentAffinity: %6)")
        .arg(baseIndex)
        .arg(baseOffset)
        .arg(engine::toString(baseAffinity))
        .arg(extentIndex)
        .arg(extentOffset)
        .arg(engine::toString(extentAffinity));
}

size_t qHash(const CodeLineSelection& selection, size_t seed) noexcept
{
    // Covers all six fields that equality compares; a field added to the struct belongs here only
    // if equality uses it as well.
    return qHashMulti(seed, selection.baseIndex, selection.baseOffset, selection.extentIndex,
                      selection.extentOffset, int(selection.baseAffinity),
                      int(selection.extentAffinity));
}

} // namespace mirt::engine
