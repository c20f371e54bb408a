/*
 * Describes a selection as two independent ends whose order in the document is worked out on
 * demand. The factories fill both ends from positions, ranges or single-line selections, and start
 * and end derive the ordered view from baseIsStart. Every operation returns a new value, so moving
 * the caret means replacing the extent and keeping the base. Nothing here checks lines or columns
 * against a document.
 */
#pragma once

#include "editor_engine/model/code_line_position.h"
#include "editor_engine/model/code_line_range.h"
#include "editor_engine/model/text_selection.h"

#include <QString>
#include <optional>

namespace mirt::engine {

// A selection between two document positions: the anchored base and the moving extent (caret).
struct CodeLineSelection final {
    // The field order matters: the factories and copyWith fill the struct by position, and four of
    // the fields are plain integers that the compiler would not tell apart.
    int baseIndex = 0;
    int baseOffset = 0;
    int extentIndex = 0;
    int extentOffset = 0;
    TextAffinity baseAffinity = TextAffinity::downstream;
    TextAffinity extentAffinity = TextAffinity::downstream;

    // Both ends at line 0, column 0, downstream.
    [[nodiscard]] static constexpr CodeLineSelection zero() { return {}; }
    // Both ends take the position's affinity too, so the result is collapsed.
    [[nodiscard]] static constexpr CodeLineSelection fromPosition(CodeLinePosition position)
    {
        return {position.index,  position.offset,   position.index,
                position.offset, position.affinity, position.affinity};
    }
    // The range's start becomes the base and its end the extent, so a range with start before end
    // gives a forward selection. Both affinities keep their downstream default.
    [[nodiscard]] static constexpr CodeLineSelection fromRange(CodeLineRange range)
    {
        return {range.index, range.start, range.index, range.end};
    }
    // A text selection carries a single affinity, which goes to both ends. Its direction is kept
    // because base and extent are copied as they are.
    [[nodiscard]] static constexpr CodeLineSelection fromTextSelection(int index,
                                                                       TextSelection selection)
    {
        return {index,
                selection.baseOffset,
                index,
                selection.extentOffset,
                selection.affinity,
                selection.affinity};
    }
    [[nodiscard]] static constexpr CodeLineSelection fromPositions(CodeLinePosition base,
                                                                   CodeLinePosition extent)
    {
        return {base.index,    base.offset,   extent.index,
                extent.offset, base.affinity, extent.affinity};
    }

    [[nodiscard]] constexpr CodeLinePosition base() const
    {
        return {baseIndex, baseOffset, baseAffinity};
    }
    [[nodiscard]] constexpr CodeLinePosition extent() const
    {
        return {extentIndex, extentOffset, extentAffinity};
    }
    // The base comes first only when it lies strictly before the extent.
    [[nodiscard]] constexpr bool baseIsStart() const
    {
        return baseIndex < extentIndex || (baseIndex == extentIndex && baseOffset < extentOffset);
    }
    // When both ends coincide, baseIsStart is false and this returns the extent while end returns
    // the base. Line and column are then equal, but the affinities may differ.
    [[nodiscard]] constexpr CodeLinePosition start() const
    {
        return baseIsStart() ? base() : extent();
    }
    [[nodiscard]] constexpr CodeLinePosition end() const
    {
        return baseIsStart() ? extent() : base();
    }
    [[nodiscard]] constexpr int startIndex() const { return start().index; }
    [[nodiscard]] constexpr int endIndex() const { return end().index; }
    // The same line and column at both ends; affinities are not compared.
    [[nodiscard]] constexpr bool isCollapsed() const
    {
        return baseIndex == extentIndex && baseOffset == extentOffset;
    }
    // Compares lines only, so it is also true for a collapsed selection.
    [[nodiscard]] constexpr bool isSameLine() const { return baseIndex == extentIndex; }

    // The other selection lies inside this one, ends included.
    [[nodiscard]] bool contains(const CodeLineSelection& other) const;

    // An argument left out keeps the current value. Passing 0 is not the same as leaving it out.
    [[nodiscard]] CodeLineSelection
    copyWith(std::optional<int> baseIndex = std::nullopt,
             std::optional<int> baseOffset = std::nullopt,
             std::optional<TextAffinity> baseAffinity = std::nullopt,
             std::optional<int> extentIndex = std::nullopt,
             std::optional<int> extentOffset = std::nullopt,
             std::optional<TextAffinity> extentAffinity = std::nullopt) const;
    // Replaces line, column and affinity of the base together. The new base may lie past the
    // extent, in which case start and end swap roles.
    [[nodiscard]] constexpr CodeLineSelection withBase(CodeLinePosition position) const
    {
        return fromPositions(position, extent());
    }
    [[nodiscard]] constexpr CodeLineSelection withExtent(CodeLinePosition position) const
    {
        return fromPositions(base(), position);
    }

    // Direction and affinities count: columns 0 to 5 and columns 5 to 0 on one line cover the same
    // text but are unequal.
    [[nodiscard]] constexpr bool operator==(const CodeLineSelection&) const = default;

    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const CodeLineSelection& selection, size_t seed = 0) noexcept;

} // namespace mirt::engine
