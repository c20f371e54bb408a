#pragma once

#include "commands/editor_toolbar_context_sig.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QToolButton;
class QVariantAnimation;

namespace mirt::commands {
class EditorCommandManager;
}
namespace mirt::ui_kit {
class HorizontalScrollFade;
}

namespace mirt::editor_tools {

// The wide editor's formatting row: thirteen command buttons, and in front of them the tools
// that follow the caret (template placeholders, task check, footnote move) behind a divider.
// The context slot grows and shrinks over 160 ms so the command buttons slide; the row scrolls
// sideways with edge shadows when the window is narrow. Every button only sends its command id;
// the row edits nothing and takes no focus from the editor.
class NoteEditorDesktopFormattingToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotAnimationMs = 160;
    static constexpr double kEdgeShadowWidth = 10;
    static constexpr double kDisabledAccentAlpha = 0.4;
    // Thirteen buttons this wide, their gaps and the insets fit the editor at its narrowest
    // (450), so no command hides behind the edge shadow there.
    static constexpr int kCommandButtonWidth = 30;
    static constexpr int kButtonHeight = 32;

    // `commandSvg`: the drawing of a command id; empty: the command system's icon table.
    NoteEditorDesktopFormattingToolbar(commands::EditorCommandManager& manager,
                                       std::function<void(const QString&)> onCommand,
                                       std::function<QString(const QString&)> commandSvg = {},
                                       QWidget* parent = nullptr);
    ~NoteEditorDesktopFormattingToolbar() override;

    [[nodiscard]] const QList<QToolButton*>& commandButtons() const { return m_commandButtons; }
    [[nodiscard]] const QList<QToolButton*>& contextButtons() const { return m_contextButtons; }
    [[nodiscard]] QWidget* contextSlot() const { return m_slot; }
    [[nodiscard]] QWidget* divider() const { return m_divider; }
    [[nodiscard]] const commands::EditorToolbarContextSig& shownContext() const { return m_shown; }
    // How many times the context tools were rebuilt (tests: once per published change).
    [[nodiscard]] int contextRebuilds() const { return m_contextRebuilds; }
    // Jumps to the end of a running slot animation (tests and screenshots).
    void finishAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildCommandButtons(QHBoxLayout* row);
    void onContextPublished();
    void rebuildContextTools(bool animate);
    void retranslate();
    void restyle();
    [[nodiscard]] QToolButton* makeButton(const QString& commandId, QWidget* parent);
    [[nodiscard]] int slotTargetWidth() const;

    commands::EditorCommandManager& m_manager;
    std::function<void(const QString&)> m_onCommand;
    std::function<QString(const QString&)> m_commandSvg;
    ui_kit::HorizontalScrollFade* m_fade = nullptr;
    QWidget* m_slot = nullptr;
    QWidget* m_slotContent = nullptr;
    QWidget* m_divider = nullptr;
    QList<QToolButton*> m_commandButtons;
    QList<QToolButton*> m_contextButtons;
    QVariantAnimation* m_slotAnimation = nullptr;
    commands::EditorToolbarContextSig m_shown;
    int m_contextRebuilds = 0;
};

} // namespace mirt::editor_tools
