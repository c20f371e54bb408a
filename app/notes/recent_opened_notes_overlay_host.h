#pragma once

#include "notes/recent_opened_notes_content.h"
#include "ui_kit/desktop_overlay.h"

#include <QWidget>
#include <functional>

namespace mirt::notes {

class NoteListGlobalKeyFilter;

// The wide recent-notes panel inside its overlay: a raised card with rounded corners, 24 px in
// from the box it is placed in, holding the switcher's content. A press outside the card
// closes it like the scrim does; Escape closes it wherever the focus is.
class RecentOpenedNotesOverlayHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardMargin = 24;
    static constexpr double kCardRadius = 16;

    // `contentOptions` need no onDismiss: the host closes the panel.
    RecentOpenedNotesOverlayHost(ui_kit::DesktopOverlayRoute route,
                                 RecentOpenedNotesContent::Options contentOptions,
                                 std::function<void()> requestEditorFocus,
                                 QWidget* parent = nullptr);

    [[nodiscard]] RecentOpenedNotesContent* content() const { return m_content; }
    [[nodiscard]] QRect cardRect() const;
    // Closes the panel once, restoring the focus by the reason.
    void dismiss(ui_kit::DesktopOverlayFocusRestoreReason reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ui_kit::DesktopOverlayRoute m_route;
    std::function<void()> m_requestEditorFocus;
    RecentOpenedNotesContent* m_content;
    bool m_closing = false;
};

} // namespace mirt::notes
