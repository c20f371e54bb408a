/*
 * Replaces the selection with text expanded from a template, or the touched lines with prefixed
 * ones. Both paths read clamped offsets from the adapter, build the whole replacement first, and
 * apply it through the controller as one revocable operation. The caret is placed afterwards, from
 * offsets into the new text.
 */
#include "editor/plain_template_session_manager.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor_engine/model/code_line_editing_controller.h"

#include <QRegularExpression>

namespace mirt::editor {

void PlainTemplateSessionManager::applyTemplateAtSelection(
    commands::CodeLineEditingControllerAdapter& adapter, const QString& templateText,
    const std::optional<QString>& linePrefix, bool useNumberedPrefix)
{
    if (m_controller == nullptr)
        return;
    // Numbering wins over a given prefix, and templateText is ignored in both cases.
    if (linePrefix || useNumberedPrefix)
        applyLinePrefix(adapter, linePrefix.value_or(QString()), useNumberedPrefix);
    else
        applyHoleTemplate(adapter, templateText);
}

void PlainTemplateSessionManager::applyHoleTemplate(
    commands::CodeLineEditingControllerAdapter& adapter, const QString& templateText)
{
    // "${n}" or "{$n:label}".
    static const QRegularExpression hole(QStringLiteral(R"(\$\{(\d+)\}|\{\$(\d+):([^}]*)\})"));
    const engine::TextSelection selection = adapter.selection();
    const QString text = adapter.text();
    const int start = std::clamp(selection.start(), 0, int(text.size()));
    const int end = std::clamp(selection.end(), start, int(text.size()));
    const QString selected = text.mid(start, end - start);

    QString out;
    int caretStart = -1;
    int caretEnd = -1;
    qsizetype last = 0;
    auto it = hole.globalMatch(templateText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += templateText.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // The first form needs at least one digit, so an empty group 1 means the labelled form
        // matched.
        const bool labelled = m.captured(1).isEmpty();
        const int number = (labelled ? m.captured(2) : m.captured(1)).toInt();
        const QString fill = number == 1 && !selected.isEmpty() ? selected
                             : labelled                          ? m.captured(3)
                                                                 : QString();
        // If hole 1 occurs more than once, the last one decides the caret. With "[{$1:name}]" and
        // no selection, 1 to 5 is recorded and "name" ends up selected; with "ab" selected the
        // text is "[ab]" and the caret sits at 3.
        if (number == 1) {
            caretStart = int(out.size());
            caretEnd = caretStart + int(fill.size());
            // Selected text stays; the caret goes behind it.
            if (!selected.isEmpty())
                caretStart = caretEnd;
        }
        out += fill;
    }
    out += templateText.mid(last);
    // Without a hole 1 the caret goes behind the inserted text.
    if (caretStart < 0)
        caretStart = caretEnd = int(out.size());

    m_controller->runRevocableOp([&] {
        adapter.setSelection({start, end});
        m_controller->replaceSelection(out);
    });
    adapter.setSelection({start + caretStart, start + caretEnd});
}

void PlainTemplateSessionManager::applyLinePrefix(
    commands::CodeLineEditingControllerAdapter& adapter, const QString& prefix, bool numbered)
{
    const engine::TextSelection selection = adapter.selection();
    const QString text = adapter.text();
    const int start = std::clamp(selection.start(), 0, int(text.size()));
    const int end = std::clamp(selection.end(), start, int(text.size()));
    // Start 0 is handled apart because lastIndexOf() takes -1 as the last character. When no
    // newline is found, -1 + 1 gives 0, the first line.
    const int blockStart = start == 0 ? 0 : int(text.lastIndexOf(u'\n', start - 1)) + 1;
    qsizetype blockEnd = text.indexOf(u'\n', end);
    if (blockEnd < 0)
        blockEnd = text.size();
    // Whole lines are rewritten even if partly selected: in "ab\ncd" with 1 to 4 selected, the
    // block is 0 to 5 and numbering gives "1. ab\n2. cd", with the caret at 11.
    QStringList lines = text.mid(blockStart, blockEnd - blockStart).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        lines[i] = (numbered ? QString::number(i + 1) + QStringLiteral(". ") : prefix) + lines[i];
    const QString replaced = lines.join(u'\n');
    m_controller->runRevocableOp([&] {
        adapter.setSelection({blockStart, int(blockEnd)});
        m_controller->replaceSelection(replaced);
    });
    const int caret = blockStart + int(replaced.size());
    adapter.setSelection(engine::TextSelection::collapsed(caret));
}

} // namespace mirt::editor
