#pragma once

#include "editor_tools/touch/primary_toolbar_right_action_controller.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace mirt::commands {
class EditorCommandManager;
}

namespace mirt::editor_tools {

class NoteEditorToolbarNotifier;
class PagedToolbarCentre;
class TouchToolButton;
struct PrimaryToolbarItem;

// The accessory row above the soft keyboard, 48 high: the command-panel button on the left,
// the paged editing buttons in the centre (the caret's context tools first), and the one
// contextual action (copy, paste or undo) on the right, with a page indicator on its top edge.
class NoteEditorPrimaryToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kSideWidth = 48;
    static constexpr int kFadeMs = 180;
    static constexpr int kIndicatorMs = 220;

    struct Inputs {
        commands::EditorCommandManager& manager;
        NoteEditorToolbarNotifier& notifier;
        // Hands a command id to the command bus.
        std::function<void(const QString&)> dispatch;
        PrimaryToolbarRightActionController& rightAction;
        // The drawing of a command id; empty: the command system's icon table.
        std::function<QString(const QString&)> commandSvg;
    };

    explicit NoteEditorPrimaryToolbar(Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorPrimaryToolbar() override;

    [[nodiscard]] TouchToolButton* commandPanelButton() const { return m_left; }
    [[nodiscard]] TouchToolButton* rightButton() const { return m_right; }
    [[nodiscard]] PagedToolbarCentre* centre() const { return m_centre; }
    [[nodiscard]] PrimaryToolbarRightAction shownRightAction() const { return m_shownAction; }
    // Rebuilds the centre and the right part from the current state.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void press(const PrimaryToolbarItem& item);
    void pressRight();
    void layoutParts();
    [[nodiscard]] QString svgFor(const PrimaryToolbarItem& item) const;
    [[nodiscard]] engine::TextSelection currentSelection() const;

    Inputs m_inputs;
    TouchToolButton* m_left;
    PagedToolbarCentre* m_centre;
    TouchToolButton* m_right;
    QGraphicsOpacityEffect* m_rightFade;
    QPropertyAnimation* m_rightFadeAnimation;
    PrimaryToolbarRightAction m_shownAction = PrimaryToolbarRightAction::undo;
    bool m_hasShownAction = false;
    int m_page = 0;
    int m_pageCount = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
