#pragma once

#include "commands/command_palette_controller.h"
#include "commands/editor_command_palette_overlay.h"
#include "ui_kit/desktop_overlay.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::commands {


// The editor screen's palette toggle: it owns the palette's controller, opens the palette
// over the window (wide windows only, one opening at a time) after the editor has registered
// its entries again, and closes an open palette. While it exists its toggle is the one the
// palette host offers to the rest of the application.
class EditorCommandPaletteLauncher final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinWindowWidth = 600;

    struct Inputs {
        // The editor's screen; the palette opens over its window.
        QWidget* context = nullptr;
        platform::ProviderContainer* container = nullptr;
        // Registers the editor's palette entries again before the palette shows.
        std::function<QCoro::Task<void>()> prepareBeforeOpen;
        std::function<void()> requestEditorFocus;
    };

    explicit EditorCommandPaletteLauncher(Inputs inputs, QObject* parent = nullptr);
    ~EditorCommandPaletteLauncher() override;

    void toggle();
    // `toggle` for holders that may outlive the launcher.
    [[nodiscard]] std::function<void()> toggleOperation();
    // Offers the toggle through the palette host (the screen does so after its first frame).
    void attachToHost();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool isOpening() const { return m_opening; }
    // From a toggle that opens until the modal layer has let the palette go.
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] CommandPaletteController& controller() { return m_controller; }
    [[nodiscard]] EditorCommandPaletteOverlay* overlay() const { return m_overlay; }

signals:
    void opened();
    void closed();

private:
    QCoro::Task<void> open();

    Inputs m_inputs;
    QPointer<QWidget> m_context;
    QPointer<platform::ProviderContainer> m_container;
    CommandPaletteController m_controller;
    std::optional<ui_kit::DesktopOverlayRoute> m_route;
    QPointer<EditorCommandPaletteOverlay> m_overlay;
    std::shared_ptr<const std::function<void()>> m_hostToggle;
    bool m_opening = false;
    bool m_shown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::commands
