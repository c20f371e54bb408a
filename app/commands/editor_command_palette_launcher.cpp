/*
 * Opens and closes the command palette for one editor. toggle closes an open palette or else
 * starts open, which passes showDesktopOverlay a builder for the panel; that builder stores the
 * route and panel, and the overlay's closed signal clears them again. attachToHost hands the same
 * toggle to the host provider, so the palette can also be switched from there. Callbacks that may
 * run late check the shared alive flag first.
 */
#include "commands/editor_command_palette_launcher.h"

#include "commands/command_palette_host_notifier.h"
#include "commands/command_palette_modal_shortcuts.h"
#include "commands/editor_command_palette_overlay.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "ui_kit/app_theme_notifier.h"

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcPaletteLauncher, "mirt.commands.palette_launcher")

EditorCommandPaletteLauncher::EditorCommandPaletteLauncher(Inputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_context(m_inputs.context),
      m_container(m_inputs.container)
{}

EditorCommandPaletteLauncher::~EditorCommandPaletteLauncher()
{
    *m_alive = false;
    // Passes the very pointer given to attach, so the host can tell this launcher's toggle from
    // another one.
    if (m_container && m_hostToggle)
        m_container->read(commandPaletteHostProvider).detachIfMatches(m_hostToggle);
    if (isOpen())
        m_route->close();
}

std::function<void()> EditorCommandPaletteLauncher::toggleOperation()
{
    // Holds the flag weakly, so a copy of this function that outlives the launcher does nothing.
    return [this, alive = std::weak_ptr<bool>(m_alive)] {
        const auto live = alive.lock();
        if (live && *live)
            toggle();
    };
}

void EditorCommandPaletteLauncher::attachToHost()
{
    if (!m_container)
        return;
    m_hostToggle = std::make_shared<const std::function<void()>>(toggleOperation());
    m_container->read(commandPaletteHostProvider).attach(m_hostToggle);
}

bool EditorCommandPaletteLauncher::isOpen() const
{
    return m_route && m_route->isOpen();
}

void EditorCommandPaletteLauncher::toggle()
{
    if (isOpen()) {
        // The panel received requestEditorFocus when it was built; without a panel, the route has
        // to be given it here.
        if (m_overlay)
            m_overlay->dismiss(ui_kit::DesktopOverlayFocusRestoreReason::toggleClose);
        else
            m_route->close(ui_kit::DesktopOverlayFocusRestoreReason::toggleClose,
                           m_inputs.requestEditorFocus);
        return;
    }
    // m_opening ends once the panel is built, m_shown only when the awaited open has finished;
    // while either is set, no second palette is started.
    if (m_opening || m_shown || !m_context || !m_container ||
        m_context->window()->width() < kMinWindowWidth)
        return;
    m_opening = true;
    m_shown = true;
    // The lambda captures nothing, because its closure is gone after this statement while the
    // coroutine may still be suspended; parameters live on in the coroutine's frame.
    [](EditorCommandPaletteLauncher* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
        try {
            co_await self->open();
        } catch (...) {
            platform::Logging::logFailure(lcPaletteLauncher(), QStringLiteral("open the palette"),
                                          std::current_exception());
        }
        // An opening that ended without showing (a failure, or the surface was refused).
        const auto live = alive.lock();
        if (live && *live) {
            self->m_opening = false;
            self->m_shown = false;
        }
    }(this, m_alive);
}

QCoro::Task<void> EditorCommandPaletteLauncher::open()
{
    const std::weak_ptr<bool> alive = m_alive;
    platform::ProviderContainer& container = *m_container;
    ui_kit::DesktopOverlayOptions options;
    options.onBeforeOpen = [this, alive]() -> QCoro::Task<> {
        if (m_inputs.prepareBeforeOpen)
            co_await m_inputs.prepareBeforeOpen();
        // The launcher may have been destroyed during the awaited preparation, so the flag is
        // checked before the controller is reset.
        const auto live = alive.lock();
        if (live && *live)
            m_controller.resetForOpen();
    };
    co_await ui_kit::showDesktopOverlay(
        m_context, container, ui_kit::AppModalSurfaceId::commandPalette,
        [this, &container](const ui_kit::DesktopOverlayRoute& route) {
            const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(route.overlay());
            // Black stands in for a missing scrim colour; the opacity is the palette's own in both
            // cases.
            QColor scrim = theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black);
            scrim.setAlphaF(static_cast<float>(EditorCommandPaletteOverlay::kScrimOpacity));
            route.overlay()->setBarrierColor(scrim);
            auto* panel = new EditorCommandPaletteOverlay(container, m_controller, route,
                                                          m_inputs.requestEditorFocus,
                                                          route.overlay());
            // The palette's own key layer: its toggle chord closes it from inside.
            auto* layer = new CommandPaletteModalShortcuts(container, panel, route.overlay());
            // Stored before opened is emitted, so that its slots already find this route and
            // panel.
            m_route = route;
            m_overlay = panel;
            m_opening = false;
            // Forgotten as soon as it closes, so that the next toggle opens a fresh one.
            connect(route.overlay(), &ui_kit::ModalOverlay::closed, this, [this, panel] {
                // A late signal from an earlier overlay must not clear the route and panel of a
                // newer one.
                if (m_overlay && m_overlay != panel)
                    return;
                m_route.reset();
                m_overlay = nullptr;
                emit closed();
            });
            emit opened();
            return ui_kit::DesktopOverlayContent{
                layer, [panel](const QRect& area, const QWidget&) {
                    return EditorCommandPaletteOverlay::panelRect(area, panel->preferredHeight());
                }};
        },
        std::move(options));
}

} // namespace mirt::commands
