#include "commands/app_command_palette_lifecycle.h"

#include "commands/active_editor_command_notifier.h"
#include "commands/command_palette_bus.h"

#include <QResizeEvent>

namespace mirt::commands {

const QStringList& AppCommandPaletteLifecycle::appCommandIds()
{
    static const QStringList ids{
        QStringLiteral("app.cmd.open_settings"),
        QStringLiteral("app.cmd.create_space"),
        QStringLiteral("app.cmd.create_note"),
        QStringLiteral("app.cmd.switch_space"),
        QStringLiteral("app.cmd.toggle_navigation"),
        QStringLiteral("app.cmd.toggle_properties"),
        QStringLiteral("app.cmd.toggle_preview"),
        QStringLiteral("app.cmd.focus_note_list_search"),
    };
    return ids;
}

AppCommandPaletteLifecycle::AppCommandPaletteLifecycle(platform::ProviderContainer& container,
                                                       ChildBuilder buildChild, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(QStringLiteral("AppCommandPaletteLifecycle"));
    attachBus();
    if (buildChild) {
        m_child = buildChild();
        if (m_child) {
            m_child->setParent(this);
            m_child->setGeometry(rect());
            m_child->show();
        }
    }
}

AppCommandPaletteLifecycle::~AppCommandPaletteLifecycle()
{
    m_mounted = false;
    detach();
}

void AppCommandPaletteLifecycle::attachBus()
{
    auto& bus = m_container->read(commandPaletteBusProvider);
    QPointer<AppCommandPaletteLifecycle> self(this);
    m_appHandler = makeCommandHandler([self](const CommandExecuteRequest& request) {
        return self && self->onBusRequest(request);
    });
    bus.registerHandler(QStringLiteral("app"), m_appHandler);
    QPointer<platform::ProviderContainer> container = m_container;
    m_editorForwarder = makeCommandHandler([container](const CommandExecuteRequest& request) {
        return container && container->read(activeEditorCommandSurfaceProvider).dispatch(request);
    });
    bus.registerHandler(QStringLiteral("note_editor"), m_editorForwarder);
}

void AppCommandPaletteLifecycle::detach()
{
    if (!m_container) {
        m_editorForwarder.reset();
        return;
    }
    auto& bus = m_container->read(commandPaletteBusProvider);
    bus.unregister(QStringLiteral("app"));
    if (m_editorForwarder) {
        bus.unregister(QStringLiteral("note_editor"), m_editorForwarder);
        m_editorForwarder.reset();
    }
    m_container = nullptr;
}

void AppCommandPaletteLifecycle::setCommandAction(const QString& commandId, CommandAction action)
{
    Q_ASSERT(appCommandIds().contains(commandId));
    m_actions.insert(commandId, std::move(action));
}

QWidget* AppCommandPaletteLifecycle::resolveExecutionContext()
{
    if (m_resolveContext) {
        if (QWidget* context = m_resolveContext())
            return context;
    }
    return m_mounted ? this : nullptr;
}

bool AppCommandPaletteLifecycle::onBusRequest(const CommandExecuteRequest& request)
{
    if (!m_mounted)
        return false;
    QWidget* context = resolveExecutionContext();
    if (context == nullptr || m_container == nullptr)
        return false;
    if (!appCommandIds().contains(request.commandId))
        return false;
    const auto action = m_actions.constFind(request.commandId);
    if (action == m_actions.constEnd() || !*action)
        return false;
    // Accepted once the service has been called, whether or not it then does anything.
    (*action)(context);
    return true;
}

void AppCommandPaletteLifecycle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

QSize AppCommandPaletteLifecycle::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize AppCommandPaletteLifecycle::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

} // namespace mirt::commands
