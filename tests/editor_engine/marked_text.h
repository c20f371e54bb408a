/*
 * Turns a marked string into lines plus a selection, and such a pair back into a marked string, so
 * that a test can state a document and its caret in one literal. parse takes the markers out while
 * it records their columns, and render puts them back from the selection. The two are inverse for
 * unfolded documents whose own text holds neither marker character.
 */
#pragma once

#include "editor_engine/model/code_line_editing_value.h"
#include "editor_engine/model/code_line_extension.h"

#include <QString>

namespace mirt::engine {

// Documents written as text with the selection marked in it: '|' is the caret (the extent) and
// '^' the base when the selection is not collapsed.
struct MarkedText final {
    CodeLines codeLines;
    CodeLineSelection selection;

    [[nodiscard]] static MarkedText parse(const QString& marked)
    {
        const QStringList rawLines = CodeLineExtension::textLines(marked);
        std::vector<CodeLine> lines;
        CodeLinePosition base{-1, 0};
        CodeLinePosition extent{-1, 0};
        // A marker's column is the length of the text kept so far, so markers do not count:
        // "a^b|c" gives "abc" with base 1 and extent 2.
        for (int index = 0; index < rawLines.size(); ++index) {
            QString text;
            for (const QChar c : rawLines[index]) {
                if (c == u'|')
                    extent = {index, int(text.size())};
                else if (c == u'^')
                    base = {index, int(text.size())};
                else
                    text.append(c);
            }
            lines.emplace_back(text);
        }
        // The extent is settled before the base because the base copies it. Text without any
        // marker gets a collapsed caret at the document start.
        if (extent.index < 0)
            extent = {0, 0};
        if (base.index < 0)
            base = extent;
        return {CodeLines::of(std::move(lines)), CodeLineSelection::fromPositions(base, extent)};
    }

    [[nodiscard]] static QString render(const CodeLines& lines, const CodeLineSelection& selection)
    {
        QStringList out;
        for (int index = 0; index < lines.length(); ++index) {
            QString text = lines[index].text();
            // Insert the later marker first so that the earlier column stays valid.
            struct Mark {
                int offset;
                QChar c;
            };
            std::vector<Mark> marks;
            if (selection.extentIndex == index)
                marks.push_back({selection.extentOffset, u'|'});
            if (!selection.isCollapsed() && selection.baseIndex == index)
                marks.push_back({selection.baseOffset, u'^'});
            std::sort(marks.begin(), marks.end(),
                      [](const Mark& a, const Mark& b) { return a.offset > b.offset; });
            // The clamp shows an offset past the line's end at the end, where QString::insert
            // would pad the gap with spaces.
            for (const Mark& mark : marks)
                text.insert(std::min<qsizetype>(mark.offset, text.size()), mark.c);
            out.append(text);
            // Folded lines are written as extra rows below their header line, so this output does
            // not parse back into the same document.
            for (const CodeLine& chunk : lines[index].chunks())
                out.append(u"  [folded] "_qs + chunk.asString(0));
        }
        return out.join(u'\n');
    }

    [[nodiscard]] static QString render(const CodeLineEditingValue& value)
    {
        return render(value.codeLines, value.selection);
    }
};

} // namespace mirt::engine
