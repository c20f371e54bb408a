#pragma once

#include "commands/editor_toolbar_context_sig.h"

#include <QList>
#include <QString>

namespace mirt::editor_tools {

// The drawing of a context tool.
enum class FormattingContextIcon { brush, chevronLeft, chevronRight, checkBoxTicked, checkBoxEmpty,
                                   pagePlus, arrowDown, arrowUp };

// One button of the desktop formatting row: the command it sends and its tooltip.
struct FormattingToolbarItem {
    QString commandId;
    QString english;
    QString chinese;
    // Context tools only.
    FormattingContextIcon icon = FormattingContextIcon::brush;
    bool enabled = true;
};

// What the desktop formatting row offers: thirteen fixed command buttons, and in front of them
// the tools that follow the caret (template placeholders, the task check, one footnote move).
class FormattingToolbarItems final {
public:
    FormattingToolbarItems() = delete;

    [[nodiscard]] static const QList<FormattingToolbarItem>& commandButtons();
    // In the order template group, task button, footnote button, each only when it applies.
    [[nodiscard]] static QList<FormattingToolbarItem> contextTools(const commands::EditorToolbarContextSig& sig);
};

} // namespace mirt::editor_tools
