#pragma once

#include "commands/command_palette_display_row.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"

#include <QList>
#include <QObject>
#include <QString>

namespace mirt::commands {

// The palette's query and selected row. It belongs to the editor screen and outlives each
// opening of the overlay; the rows handed to its operations are always the filtered rows of
// the moment. Every change emits changed().
class CommandPaletteController final : public QObject {
    Q_OBJECT
public:
    explicit CommandPaletteController(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const QString& query() const { return m_query; }
    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] ui_kit::ListKeyboardSelectionScrollGate& keyboardScrollGate()
    {
        return m_scrollGate;
    }

    // Empty query, first row; notifies even when nothing changed.
    void resetForOpen();
    // A different text resets the selection to the first row.
    void setQuery(const QString& text);
    // The rows that match the trimmed, lower-cased query, in their order.
    [[nodiscard]] QList<CommandPaletteDisplayRow>
    filtered(const QList<CommandPaletteDisplayRow>& rows) const;
    // Moves without wrapping; keyboard moves mark the scroll gate.
    void moveSelection(int delta, const QList<CommandPaletteDisplayRow>& rows);
    void moveSelectionToStart(const QList<CommandPaletteDisplayRow>& rows);
    void moveSelectionToEnd(const QList<CommandPaletteDisplayRow>& rows);
    // A pointer pick: the gate stays unmarked.
    void jumpToFilteredIndex(int index, const QList<CommandPaletteDisplayRow>& rows);
    // After the rows changed under the selection.
    void clampSelectionToFilteredLength(int count);

signals:
    void changed();

private:
    void select(int index, bool markGate);

    QString m_query;
    int m_selectedIndex = 0;
    ui_kit::ListKeyboardSelectionScrollGate m_scrollGate;
};

} // namespace mirt::commands
