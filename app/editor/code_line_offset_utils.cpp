/*
 * Walks the line list to turn a (line, column) position into a count of UTF-16 units and back,
 * charging one unit for the break after each line but the last. The selection converters send base
 * and extent through these walks separately, so a backward selection keeps its direction. Each
 * conversion starts again from the first line.
 */
#include "editor/code_line_offset_utils.h"

#include <algorithm>

namespace mirt::editor {

int linearOffsetFromLineIndexOffset(const engine::CodeLines& lines, int lineIndex, int column)
{
    // Without a line the clamp below would get an upper bound of -1, under its lower bound, which
    // std::clamp does not allow.
    if (lines.isEmpty())
        return 0;
    const int line = std::clamp(lineIndex, 0, lines.length() - 1);
    int offset = 0;
    auto it = lines.begin();
    for (int i = 0; i < line; ++i, ++it)
        offset += int(it->text().size()) + 1;
    return offset + std::clamp(column, 0, int(it->text().size()));
}

engine::CodeLinePosition lineIndexOffsetFromLinearOffset(const engine::CodeLines& lines, int offset)
{
    if (lines.isEmpty())
        return {};
    // One break fewer than there are lines: "ab" and "cd" give 1 + 4 = 5, the largest valid
    // offset.
    qint64 total = lines.length() - 1;
    for (const engine::CodeLine& line : lines)
        total += line.text().size();
    qint64 remaining = std::clamp<qint64>(offset, 0, total);
    int index = 0;
    for (const engine::CodeLine& line : lines) {
        const qint64 length = line.text().size();
        // Equality stays on this line. With "ab" and "cd", offset 2 gives (0, 2), while offset 3
        // loses 2 and the break and gives (1, 0).
        if (length >= remaining)
            return {index, int(remaining)};
        remaining -= length;
        if (index != lines.length() - 1)
            remaining -= 1;
        ++index;
    }
    return {lines.length() - 1, int(lines.last().text().size())};
}

engine::TextSelection textSelectionFromCodeLineSelection(const engine::CodeLines& lines,
                                                         const engine::CodeLineSelection& selection)
{
    return {linearOffsetFromLineIndexOffset(lines, selection.baseIndex, selection.baseOffset),
            linearOffsetFromLineIndexOffset(lines, selection.extentIndex, selection.extentOffset)};
}

engine::CodeLineSelection codeLineSelectionFromTextSelection(const engine::CodeLines& lines,
                                                             const engine::TextSelection& selection)
{
    const engine::CodeLinePosition base = lineIndexOffsetFromLinearOffset(lines, selection.baseOffset);
    const engine::CodeLinePosition extent =
        lineIndexOffsetFromLinearOffset(lines, selection.extentOffset);
    engine::CodeLineSelection result;
    result.baseIndex = base.index;
    result.baseOffset = base.offset;
    result.extentIndex = extent.index;
    result.extentOffset = extent.offset;
    return result;
}

} // namespace mirt::editor
