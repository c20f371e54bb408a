/*
 * Moves the keyboard focus around the wide layout: Ctrl+Tab goes to the next control across the
 * shown panels, F6 goes to the next panel, and Shift reverses either. An event filter on the
 * application sees the keys before the focused widget does. Both walks follow the order that
 * shownPanels() gives. A focus-change handler records the last focused widget of each panel, and
 * F6 prefers to return there.
 */
#include "shell/wide_panel_focus.h"

#include "editor_engine/view/code_field.h"
#include "properties/note_editor_properties_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

namespace mirt::shell {

namespace {

// Counts the stored areas, not the panels: the properties panel has no entry of its own. Position
// i in the order below must match position i in m_areas, which the constructor fills and root()
// also reads by the fixed index 2 for the editor.
constexpr int kPanelAreaCount = 4;
// The four areas in path order; the properties panel lives inside the editor's.
constexpr std::array<WidePanelFocus::Panel, kPanelAreaCount> kPanelAreaOrder{
    WidePanelFocus::Panel::navigation, WidePanelFocus::Panel::noteList,
    WidePanelFocus::Panel::editor, WidePanelFocus::Panel::preview};

// As Qt's own Tab walk decides it.
bool isPanelTabStop(const QWidget* w)
{
    // The whole flag is compared, so StrongFocus passes and ClickFocus does not. A widget with a
    // focus proxy is left out because the focus would land on the proxy, not on it.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() &&
           w->isEnabled() && w->focusProxy() == nullptr;
}

bool isWithinArea(const QWidget* area, const QWidget* w)
{
    return area != nullptr && w != nullptr && (area == w || area->isAncestorOf(w));
}

// A panel reached from outside shows the control it hands the keyboard to.
void givePanelFocus(QWidget* target, Qt::FocusReason reason)
{
    target->setFocus(reason);
    // Goes on past the first scroll area, so nested ones each bring the target into view. The
    // ancestor test skips scroll areas whose scrolled content does not hold the target.
    for (QWidget* w = target->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget() &&
                                                          scroll->widget()->isAncestorOf(target))
            scroll->ensureWidgetVisible(target);
    }
}

} // namespace

WidePanelFocus::WidePanelFocus(QWidget* layout, QWidget* navigation, QWidget* noteList,
                               QWidget* editor, QWidget* preview)
    : QObject(layout), m_layout(layout), m_areas{navigation, noteList, editor, preview}
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { remember(now); });
}

WidePanelFocus::~WidePanelFocus()
{
    qApp->removeEventFilter(this);
}

// Areas come from the stored table, but the properties panel is searched for on each call, by
// object name inside the editor. Only a visible match counts, so a hidden panel gives null just
// like a missing one.
QWidget* WidePanelFocus::root(Panel panel) const
{
    if (panel == Panel::properties) {
        QWidget* editor = m_areas[2];
        if (editor == nullptr)
            return nullptr;
        for (auto* found : editor->findChildren<QWidget*>(
                 properties::NoteEditorPropertiesPanel::kObjectName)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
    for (int i = 0; i < kPanelAreaCount; ++i) {
        if (kPanelAreaOrder[size_t(i)] == panel)
            return m_areas[size_t(i)];
    }
    return nullptr;
}

bool WidePanelFocus::isShown(Panel panel) const
{
    const QWidget* area = root(panel);
    // A closed side panel keeps its area at no width while the split slides.
    return area != nullptr && area->isVisible() && area->width() > 0 && area->height() > 0;
}

QList<WidePanelFocus::Panel> WidePanelFocus::shownPanels() const
{
    // This list sets the order of both walks: with navigation closed and the rest open it is note
    // list, editor, properties, preview.
    QList<Panel> shown;
    for (Panel panel : {Panel::navigation, Panel::noteList, Panel::editor, Panel::properties,
                        Panel::preview}) {
        if (isShown(panel))
            shown << panel;
    }
    return shown;
}

// Searches for the properties panel each time. Code that tests many widgets looks it up once and
// calls panelIn() instead.
std::optional<WidePanelFocus::Panel> WidePanelFocus::panelOf(const QWidget* widget) const
{
    return panelIn(widget, root(Panel::properties));
}

std::optional<WidePanelFocus::Panel> WidePanelFocus::panelIn(const QWidget* widget,
                                                              const QWidget* properties) const
{
    if (widget == nullptr)
        return std::nullopt;
    // Must come before the loop: the properties panel lies inside the editor's area, so its
    // widgets would otherwise be reported as the editor's.
    if (isWithinArea(properties, widget))
        return Panel::properties;
    for (int i = 0; i < kPanelAreaCount; ++i) {
        if (isWithinArea(m_areas[size_t(i)], widget))
            return kPanelAreaOrder[size_t(i)];
    }
    return std::nullopt;
}

// Sorts the tab stops by panel and keeps the focus chain's order within each one. `keep` is listed
// even if it is no tab stop, so that moveFocus() can find where the current widget stands.
QList<QWidget*> WidePanelFocus::orderedWidgets(const QWidget* keep) const
{
    std::array<QList<QWidget*>, kPanelCount> byPanel;
    if (!m_layout)
        return {};
    const QList<Panel> shown = shownPanels();
    const QWidget* properties = root(Panel::properties);
    // The focus chain runs through the whole window and back.
    QWidget* w = m_layout;
    // The walk normally ends on coming back to the layout; the limit ends it if the chain never
    // does.
    for (int guard = 0; guard < 100000; ++guard) {
        w = w->nextInFocusChain();
        if (w == nullptr || w == m_layout)
            break;
        if (!m_layout->isAncestorOf(w) || (w != keep && !isPanelTabStop(w)))
            continue;
        if (const std::optional<Panel> panel = panelIn(w, properties);
            panel && shown.contains(*panel))
            byPanel[size_t(*panel)] << w;
    }
    QList<QWidget*> ordered;
    for (Panel panel : shown)
        ordered << byPanel[size_t(panel)];
    return ordered;
}

bool WidePanelFocus::moveFocus(bool next)
{
    QWidget* current = QApplication::focusWidget();
    if (!m_layout || !m_layout->isVisible() || !isWithinArea(m_layout, current))
        return false;
    const QList<QWidget*> order = orderedWidgets(current);
    const qsizetype count = order.size();
    const qsizetype at = order.indexOf(current);
    for (qsizetype step = 1; step <= count; ++step) {
        // With 5 widgets, forward from 4 gives (4 + 1 + 10) % 5 = 0 and backward from 0 gives (0 -
        // 1 + 10) % 5 = 4. Adding twice the count keeps the sum from going negative, since % keeps
        // the sign. A current widget outside the list (-1) starts at the first or the last entry.
        qsizetype index = at < 0 ? (next ? step - 1 : count - step)
                                 : (at + (next ? step : -step) + count * 2) % count;
        QWidget* candidate = order[index];
        // The last step comes round to the current widget, which is skipped, so a lone control
        // gives false.
        if (candidate != current && isPanelTabStop(candidate)) {
            givePanelFocus(candidate, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QWidget* WidePanelFocus::entryOf(Panel panel) const
{
    QWidget* last = m_lastFocus[size_t(panel)];
    // The remembered widget may have been hidden, disabled or moved to another panel since. It
    // need not be a tab stop: one that takes focus by click alone also qualifies.
    if (last != nullptr && last->isVisible() && last->isEnabled() &&
        last->focusPolicy() != Qt::NoFocus && panelOf(last) == panel)
        return last;
    QWidget* area = root(panel);
    if (area == nullptr)
        return nullptr;
    if (panel == Panel::editor) {
        // The note's text, not the title bar's buttons before it.
        for (auto* field : area->findChildren<engine::CodeField*>()) {
            // The panel test leaves out code fields that belong to the properties panel.
            if (field->isVisible() && field->isEnabled() && panelOf(field) == Panel::editor)
                return field;
        }
    }
    const QWidget* properties = root(Panel::properties);
    for (QWidget* w : orderedWidgets(nullptr)) {
        if (panelIn(w, properties) == panel)
            return w;
    }
    return nullptr;
}

// Unlike moveFocus(), this also works when no panel has the focus: it then starts at the first or
// the last shown panel.
bool WidePanelFocus::cyclePanels(bool next)
{
    if (!m_layout || !m_layout->isVisible())
        return false;
    QList<Panel> shown = shownPanels();
    const qsizetype count = shown.size();
    const std::optional<Panel> current = panelOf(QApplication::focusWidget());
    const qsizetype at = current ? shown.indexOf(*current) : -1;
    for (qsizetype step = 1; step <= count; ++step) {
        const qsizetype index = at < 0 ? (next ? step - 1 : count - step)
                                       : (at + (next ? step : -step) + count * 2) % count;
        // Back at the starting panel after a full circle, so no other panel could take the focus.
        if (index == at)
            break;
        if (QWidget* entry = entryOf(shown[index])) {
            givePanelFocus(entry, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void WidePanelFocus::remember(QWidget* now)
{
    // Focus that leaves the layout, or goes to no widget at all, changes no entry, so each panel
    // keeps its last place.
    if (const std::optional<Panel> panel = isWithinArea(m_layout, now) ? panelOf(now) : std::nullopt)
        m_lastFocus[size_t(*panel)] = now;
}

bool WidePanelFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_layout || !m_layout->isVisible())
        return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    // Qt offers a key to the window object before the widget. That object is no QWidget, so the
    // cast gives null and the event passes on.
    if (!isWithinArea(m_layout, receiver))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped because the tests below compare the modifiers exactly.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    bool handled = false;
    if (key->key() == Qt::Key_F6 && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        // Taken even with nowhere to go, so no widget reads it as its own key.
        (void)cyclePanels(!shift);
        handled = true;
    } else if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
               (mods & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        // Shift with Tab can arrive as Key_Backtab, so either sign means backward. If no control
        // can take the focus, the key stays unhandled and reaches the widget.
        handled = moveFocus(key->key() == Qt::Key_Tab && !shift);
    }
    if (handled)
        key->accept();
    return handled;
}

} // namespace mirt::shell
