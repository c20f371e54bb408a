#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace mirt::ui_kit {

class ListKeyboardSelectionScrollGate;

// Keeps a list's highlighted row in view: attached to one row, it scrolls the enclosing list
// (without animation) when the row becomes highlighted, or when it is first shown highlighted
// right after a keyboard move (the owner's gate). A row that is fully visible leaves the list
// alone; one cut at the bottom comes to rest on the bottom edge, one cut at the top on the
// top edge.
class ScrollSelectedIntoView final : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `row`.
    ScrollSelectedIntoView(QWidget* row, ListKeyboardSelectionScrollGate* gate);

    // The owner's rebuild. `enabled` is true only in keyboard modality.
    void update(bool isSelected, bool enabled);

    // Scrolls the row into view now, by the rule above.
    static void ensureVisible(QWidget* row);

private:
    void scheduleCheck();

    QPointer<QWidget> m_row;
    ListKeyboardSelectionScrollGate* m_gate;
    bool m_built = false;
    bool m_wasSelected = false;
};

// Jumps `area` to its first or last scroll position (nothing for a null area).
void jumpListScrollToBoundary(QAbstractScrollArea* area, bool toStart);

} // namespace mirt::ui_kit
