#pragma once

#include "editor/note_editor_state.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QToolButton;

namespace mirt::platform {
class Clock;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::editor {

// The title bar's save control. Unsaved: a save button. Saved: the more-actions menu button.
// Saving: disabled with "Saving..." as tooltip, and only when the save takes longer than 180 ms
// an orange hourglass (a quick save never flickers). A failed save shows a warning icon with
// the failure as tooltip; the button then saves again. Absent for an empty new note.
class NoteEditorSaveButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSavingBadgeDelay{180};

    enum class Shown { none, save, saving, more, failed };

    NoteEditorSaveButton(platform::Clock& clock, std::function<void(const QString&)> dispatch,
                         std::function<void(QWidget* anchor)> openMoreActions,
                         QWidget* parent = nullptr);
    ~NoteEditorSaveButton() override;

    // Every change of the note state.
    void setNoteState(const NoteEditorState& state);

    [[nodiscard]] Shown shown() const { return m_shown; }
    [[nodiscard]] QToolButton* button() const { return m_button; }
    [[nodiscard]] bool isSavingBadgeShown() const { return m_showSavingBadge; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the button shows; the language and theme are read when it is applied.
    struct Look {
        Shown shown = Shown::none;
        QString tip;
        bool enabled = true;
        bool operator==(const Look&) const = default;
    };

    // `restyle`: the theme changed, so an unchanged look is drawn again in its colours.
    void apply(bool restyle = false);
    void onClicked();

    platform::Clock& m_clock;
    std::function<void(const QString&)> m_dispatch;
    std::function<void(QWidget*)> m_openMoreActions;
    QToolButton* m_button;
    NoteEditorState m_state;
    std::optional<SaveStatus> m_lastSettledStatus;
    std::unique_ptr<platform::SingleShotTimer> m_badgeTimer;
    bool m_showSavingBadge = false;
    Shown m_shown = Shown::none;
    std::optional<Look> m_applied;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
