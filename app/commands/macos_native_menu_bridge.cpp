/*
 * Connects the application's state to the native menu in both directions. Changes of bindings,
 * language or panel state schedule a push after the next frame; the push builds a payload and
 * hands it to the sink, and a missing host handler leads to timed retries. In the other direction
 * the sink reports a method name, which is mapped to a command and dispatched on the palette bus.
 * Since container, sink and widget can end in different orders, callbacks check guarded pointers
 * before they touch anything.
 */
#include "commands/macos_native_menu_bridge.h"

#include "commands/app_command_palette_bus.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/macos_menu_sink.h"
#include "commands/macos_menu_sync.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"

#include <QResizeEvent>

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcNativeMenu, "mirt.commands.native_menu")

MacosNativeMenuBridge::MacosNativeMenuBridge(platform::ProviderContainer& container,
                                             MacosMenuSink& sink, platform::Clock& clock,
                                             ChildBuilder buildChild, QWidget* parent)
    : QWidget(parent), m_container(&container), m_sink(sink), m_clock(clock), m_frames(this)
{
    setObjectName(QStringLiteral("MacosNativeMenuBridge"));
    if (buildChild) {
        m_child = buildChild();
        if (m_child) {
            // Taking the child as a Qt child passes its ownership to the bridge. setParent also
            // hides a widget, so show has to follow it.
            m_child->setParent(this);
            m_child->setGeometry(rect());
            m_child->show();
        }
    }

    // The sink is not owned and may call after the widget has gone; the guarded pointer then turns
    // the call into nothing.
    QPointer<MacosNativeMenuBridge> self(this);
    m_sink.setCallHandler([self](const QString& method) {
        if (self)
            self->onNativeMenuCall(method);
    });

    auto& bindings = container.read(commandShortcutBindingsProvider);
    // The first load's loading state has no bindings yet; a reload's keeps the previous ones.
    connect(&bindings, &platform::NotifierBase::changed, this, [this, &bindings] {
        if (bindings.state().hasValue())
            schedulePush();
    });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &MacosNativeMenuBridge::schedulePush);
    // This first push does not wait for the bindings. If they are still loading, the items go out
    // with titles only, and the arrival of the bindings triggers another push with the keys.
    schedulePush();
}

MacosNativeMenuBridge::~MacosNativeMenuBridge()
{
    // The sink lives in the container, which may have gone first when the frame is torn down.
    if (m_container)
        m_sink.setCallHandler({});
}

void MacosNativeMenuBridge::setCheckedItems(const QHash<QString, bool>& checked)
{
    // Setting an equal state again sends nothing to the host.
    if (checked == m_checked)
        return;
    m_checked = checked;
    schedulePush();
}

void MacosNativeMenuBridge::schedulePush()
{
    QPointer<MacosNativeMenuBridge> self(this);
    // No state is captured here: push reads bindings, language and checked items when it runs, so
    // changes made before the frame ends are included.
    m_frames.addPostFrameCallback([self] {
        if (self)
            self->push();
    });
}

void MacosNativeMenuBridge::push()
{
    if (!m_container)
        return;
    const auto& state = m_container->read(commandShortcutBindingsProvider).state();
    const QVariantMap payload = MacosMenuSync::buildPayload(
        state.valueOrNull(), platform::ActiveLocalization::instance().kind(), m_checked);
    // The id keeps the retry timers of overlapping pushes apart, and attempts are counted from 1.
    attempt(m_nextPushId++, payload, 1);
}

void MacosNativeMenuBridge::attempt(int pushId, const QVariantMap& payload, int number)
{
    // A retry can fire after the container has gone, and the sink with it, so this check must come
    // before `m_sink` is used.
    if (!m_container)
        return;
    QPointer<MacosNativeMenuBridge> self(this);
    m_sink.syncMenu(payload, [self, pushId, payload, number](MacosMenuSink::Outcome outcome,
                                                             const QString& error) {
        if (!self)
            return;
        // Drops the timer that started this attempt; the first attempt has none, and erasing is
        // then harmless. The sink answers in a later turn, so the timer is not destroyed inside
        // its own callback.
        self->m_retries.erase(pushId);
        switch (outcome) {
        case MacosMenuSink::Outcome::delivered:
            return;
        case MacosMenuSink::Outcome::failed:
            qCWarning(lcNativeMenu) << "macOS native menu: syncMenu failed:" << error;
            return;
        case MacosMenuSink::Outcome::noHandler:
            break;
        }
        // Attempts 1 to 11 each lead to a retry and the twelfth gives up, so the waits add up to
        // at least 11 × 50 = 550 ms.
        if (number >= kMaxAttempts) {
            qCWarning(lcNativeMenu) << "macOS native menu: the host has no menu handler after"
                                    << kMaxAttempts << "attempts; the menu stays as it is";
            return;
        }
        // The retry sends the payload as first built. Later changes of state travel in pushes of
        // their own.
        self->m_retries[pushId] = self->m_clock.startSingleShot(
            kRetryDelay, [self, pushId, payload, number] {
                if (self)
                    self->attempt(pushId, payload, number + 1);
            });
    });
}

void MacosNativeMenuBridge::onNativeMenuCall(const QString& method)
{
    const std::optional<QString> commandId = MacosMenuSync::commandIdForMenuMethod(method);
    if (!commandId || !m_container)
        return;
    // A failing command is logged under its menu method, and the exception does not travel on into
    // the sink's callback.
    try {
        AppCommandPaletteBus::dispatch(*m_container, *commandId);
    } catch (...) {
        platform::Logging::logFailure(lcNativeMenu(),
                                      QStringLiteral("macOS native menu: %1 failed").arg(method),
                                      std::current_exception());
    }
}

QSize MacosNativeMenuBridge::sizeHint() const
{
    // The bridge adds no margins, so the child's preferred size is its own.
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

void MacosNativeMenuBridge::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout is installed, so the child has to be resized by hand to keep filling the bridge.
    if (m_child)
        m_child->setGeometry(rect());
}

} // namespace mirt::commands
