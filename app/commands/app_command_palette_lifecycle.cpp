/*
 * Keeps the application's commands on the bus and in the palette registry while the widget lives.
 * The constructor registers two bus handlers, and the destructor takes them off through detach. A
 * request for an application command reaches onBusRequest, which finds its action in m_actions and
 * calls it with a context widget. Changes of shortcuts, language, width or enabled tests go
 * through scheduleRefreshEntries, which defers a refreshEntries that rebuilds the entries with
 * buildEntries. m_mounted stops both paths once destruction begins.
 */
#include "commands/app_command_palette_lifecycle.h"

#include "commands/active_editor_command_notifier.h"
#include "commands/command_icon_set.h"
#include "commands/command_palette_bus.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "platform/deferred.h"

#include <QResizeEvent>
#include <vector>

namespace mirt::commands {

namespace {

struct AppEntryRow {
    const char* id;
    const char* group;
    const char* en;
    const char* zh;
    std::vector<const char*> keywords;
    // Offered only on windows wide enough for the side panels.
    bool needsWidth = false;
    // A row without this flag is published without a shortcut label even when the label map has
    // one for its id.
    bool labelled = false;
};

// The ids must match appCommandIds(): a row missing there would show in the palette, but
// onBusRequest would refuse its command.
const std::vector<AppEntryRow>& appEntryRows()
{
    static const std::vector<AppEntryRow> rows{
        {"app.cmd.open_settings", "core", "Open Settings", "打开设置",
         {"settings", "preferences", "设置", "偏好"}, false, true},
        {"app.cmd.create_space", "core", "New space", "新建空间",
         {"space", "folder", "create", "new", "空间", "新建"}},
        {"app.cmd.create_note", "Note", "New note", "新建笔记",
         {"note", "new", "create", "笔记", "新建"}},
        {"app.cmd.switch_space", "Note", "Switch space", "切换空间",
         {"space", "folder", "switch", "filter", "空间", "切换", "筛选"}},
        {"app.cmd.toggle_navigation", "View", "Navigation", "导航",
         {"navigation", "sidebar", "folder", "tag", "导航", "侧栏", "空间", "标签", "切换"}, true,
         true},
        {"app.cmd.toggle_properties", "View", "Properties", "属性",
         {"meta", "info", "properties", "outline", "属性", "大纲", "切换"}, true, true},
        {"app.cmd.toggle_preview", "View", "Preview", "预览",
         {"preview", "markdown", "预览", "切换"}, true, true},
        {"app.cmd.focus_note_list_search", "Note", "Search note list", "搜索笔记列表",
         {"search", "find", "note", "list", "搜索", "笔记", "列表"}, false, true},
    };
    return rows;
}

} // namespace

// Asks the tests while building, so the enabled state is a snapshot that holds until the next
// refresh. With wide false, "app.cmd.toggle_preview" is disabled without its test being asked,
// while "app.cmd.open_settings" depends on its test alone.
QList<CommandPaletteEntry>
AppCommandPaletteLifecycle::buildEntries(std::optional<platform::LocalizationKind> localization,
                                         bool wide, const CommandChordMap& labels,
                                         const QHash<QString, EnabledTest>& enabledTests)
{
    const bool chinese = platform::isChinese(localization);
    QList<CommandPaletteEntry> entries;
    for (const AppEntryRow& row : appEntryRows()) {
        const QString id = QString::fromLatin1(row.id);
        QStringList keywords;
        for (const char* keyword : row.keywords)
            keywords.append(QString::fromUtf8(keyword));
        // An id without a test yields an empty function, which counts as enabled.
        const EnabledTest test = enabledTests.value(id);
        entries.append(CommandPaletteEntry{
            .commandId = id,
            .group = QString::fromLatin1(row.group),
            .title = QString::fromUtf8(chinese ? row.zh : row.en),
            .keywords = keywords,
            .iconSvg = AppCommandIcons::requireSvg(id),
            .enabled = (!row.needsWidth || wide) && (!test || test()),
            .shortcutLabel = row.labelled ? labels.value(id) : std::nullopt,
        });
    }
    return entries;
}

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
    auto& bindings = container.read(commandShortcutBindingsProvider);
    connect(&bindings, &platform::NotifierBase::changed, this, [this, &bindings] {
        // Until the bindings hold a value there are no labels to show, so such a change triggers
        // no rebuild.
        if (bindings.state().hasValue())
            scheduleRefreshEntries();
    });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &AppCommandPaletteLifecycle::scheduleRefreshEntries);
    scheduleRefreshEntries();
    if (buildChild) {
        m_child = buildChild();
        if (m_child) {
            // Reparenting hides a widget, which is why show() has to follow.
            m_child->setParent(this);
            m_child->setGeometry(rect());
            m_child->show();
        }
    }
}

AppCommandPaletteLifecycle::~AppCommandPaletteLifecycle()
{
    // Cleared before detach, so that a request arriving while the handlers are being removed is
    // refused.
    m_mounted = false;
    detach();
}

// Both lambdas hold QPointers, so a handler that outlives the widget or the container answers
// false. The "note_editor" one looks up the active editor slot per request, so editors can claim
// and release it without registering on the bus again.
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

// With the container already gone there is just the forwarder to drop. Clearing m_container at the
// end makes a second call take that same short way.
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
    // The palette source goes a turn later.
    QPointer<CommandPaletteRegistryNotifier> registry = &m_container->read(commandPaletteRegistryProvider);
    // Runs with the registry as context and does not capture this, because the widget is being
    // destroyed and will be gone by then.
    platform::defer(registry, [registry] {
        if (registry)
            registry->unregisterSource(CommandPaletteRegistryNotifier::kAppSource);
    });
    m_container = nullptr;
}

// Actions do not affect the entries, so no refresh follows; a later call for the same id replaces
// the earlier action.
void AppCommandPaletteLifecycle::setCommandAction(const QString& commandId, CommandAction action)
{
    Q_ASSERT(appCommandIds().contains(commandId));
    m_actions.insert(commandId, std::move(action));
}

void AppCommandPaletteLifecycle::setEnabledTest(const QString& commandId, EnabledTest test)
{
    Q_ASSERT(appCommandIds().contains(commandId));
    m_enabledTests.insert(commandId, std::move(test));
    scheduleRefreshEntries();
}

// Several triggers in one turn lead to a single rebuild: the first sets the flag, the others
// return. The flag is cleared before the rebuild, so a trigger raised during it can schedule
// another.
void AppCommandPaletteLifecycle::scheduleRefreshEntries()
{
    if (m_refreshScheduled || !m_mounted)
        return;
    m_refreshScheduled = true;
    platform::defer(this, [this] {
        m_refreshScheduled = false;
        if (m_mounted)
            refreshEntries();
    });
}

void AppCommandPaletteLifecycle::refreshEntries()
{
    if (!m_container || !m_mounted)
        return;
    const auto& bindings = m_container->read(commandShortcutBindingsProvider).state();
    // Bindings without a value give an empty map, so the entries are published without shortcut
    // labels.
    const CommandChordMap labels =
        bindings.hasValue() ? bindings.value().displayLabels() : CommandChordMap{};
    m_container->read(commandPaletteRegistryProvider)
        .registerSource(CommandPaletteRegistryNotifier::kAppSource,
                        buildEntries(platform::ActiveLocalization::instance().kind(),
                                     width() >= kWideMinWidth, labels, m_enabledTests));
}

// A resolver that is unset or returns null falls back to this widget; the result is null only once
// destruction has begun.
QWidget* AppCommandPaletteLifecycle::resolveExecutionContext()
{
    if (m_resolveContext) {
        if (QWidget* context = m_resolveContext())
            return context;
    }
    return m_mounted ? this : nullptr;
}

// False means no action was called: destruction has begun, no context or container is left, the id
// is not an application command, or no action is set for it.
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
    // Only crossing kWideMinWidth changes the entries that need width, so resizing on one side of
    // it rebuilds nothing.
    if ((event->oldSize().width() >= kWideMinWidth) != (width() >= kWideMinWidth))
        scheduleRefreshEntries();
}

// Passes the child's wish on to layouts; without a child the invalid QSize states no preference.
QSize AppCommandPaletteLifecycle::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize AppCommandPaletteLifecycle::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

} // namespace mirt::commands
