/*
 * Connects a search indicator with the title widget that displays it. Each change of the
 * indicator, and each call by the host, runs refresh, which reads the state anew and passes on
 * query, counter and visibility. In the other direction a click sends a command id and changes
 * nothing here itself.
 */
#include "editor_tools/find/note_editor_search_indicator_title_binding.h"

#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"

namespace mirt::editor_tools {

NoteEditorSearchIndicatorTitleBinding::NoteEditorSearchIndicatorTitleBinding(Inputs inputs,
                                                                             QWidget* parent)
    : QObject(parent), m_indicator(&inputs.indicator),
      m_selectedMatchIndex(std::move(inputs.selectedMatchIndex)),
      m_onActiveChanged(std::move(inputs.onActiveChanged))
{
    // Each callback owns a copy of the sender and its id, so it stays usable after the inputs are
    // gone.
    const auto dispatch = [send = inputs.dispatchCommand](const QString& id) {
        return [send, id] {
            if (send)
                send(id);
        };
    };
    m_title = new NoteEditorSearchIndicatorTitle(
        NoteEditorSearchIndicatorTitle::Callbacks{
            .onClear = dispatch(kClearCommand),
            .onTap = dispatch(kOpenCommand),
            .onPrevious = dispatch(kPreviousCommand),
            .onNext = dispatch(kNextCommand),
        },
        inputs.maxKeywordWidth, parent);
    connect(m_indicator, &platform::NotifierBase::changed, this, [this] { refresh(); });
    refresh();
}

void NoteEditorSearchIndicatorTitleBinding::refresh()
{
    // The QPointer turns null once the indicator is destroyed; the title then stays as it was.
    if (!m_indicator)
        return;
    const NoteEditorSearchIndicatorState& state = m_indicator->state();
    const std::optional<int> selected =
        m_selectedMatchIndex ? m_selectedMatchIndex(state.matches) : std::nullopt;
    m_title->setState(state, NoteEditorSearchIndicatorTitle::formatMatchCounter(state, selected));
    const bool active = state.hasKeyword();
    m_title->setVisible(active);
    // The host hears of changes only. As m_active starts false, a blank query at construction
    // reports nothing. The new value is stored first, so isActive() is already right inside the
    // callback.
    if (active != m_active) {
        m_active = active;
        if (m_onActiveChanged)
            m_onActiveChanged(active);
    }
}

} // namespace mirt::editor_tools
