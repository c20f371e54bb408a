/*
 * Keeps a view's exit hook and a fallback, and runs one of them on request. The view's slot is
 * only a weak pointer, as the Registration owns the hook, while the fallback is owned here.
 * Registering again replaces the slot's content, and the older Registration then no longer matches
 * it.
 */
#include "editor/desktop_editor_exit_persistence.h"

namespace mirt::editor {

namespace {

std::weak_ptr<DesktopEditorExitPersistence::Hook>& exitSlot()
{
    static std::weak_ptr<DesktopEditorExitPersistence::Hook> slot;
    return slot;
}

std::shared_ptr<DesktopEditorExitPersistence::Hook>& fallbackExitHook()
{
    static std::shared_ptr<DesktopEditorExitPersistence::Hook> hook;
    return hook;
}

void releaseExitSlotIfOwn(const std::shared_ptr<DesktopEditorExitPersistence::Hook>& hook)
{
    // The reset is explicit because a running persistAll may still own the hook, which would keep
    // the weak pointer alive. A moved-from registration holds null and changes nothing.
    if (hook && exitSlot().lock() == hook) {
        exitSlot().reset();
    }
}

} // namespace

DesktopEditorExitPersistence::Registration&
DesktopEditorExitPersistence::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        releaseExitSlotIfOwn(m_hook);
        m_hook = std::move(other.m_hook);
    }
    return *this;
}

DesktopEditorExitPersistence::Registration::~Registration()
{
    releaseExitSlotIfOwn(m_hook);
}

DesktopEditorExitPersistence::Registration DesktopEditorExitPersistence::registerHook(Hook hook)
{
    auto shared = std::make_shared<Hook>(std::move(hook));
    exitSlot() = shared;
    return Registration(std::move(shared));
}

bool DesktopEditorExitPersistence::hasHook()
{
    return !exitSlot().expired();
}

void DesktopEditorExitPersistence::setFallbackHook(Hook hook)
{
    fallbackExitHook() = hook ? std::make_shared<Hook>(std::move(hook)) : nullptr;
}

QCoro::Task<void> DesktopEditorExitPersistence::persistAll()
{
    // Held for the run, so a view disposed meanwhile does not pull the hook away.
    std::shared_ptr<Hook> hook = exitSlot().lock();
    if (!hook) {
        hook = fallbackExitHook();
    }
    // Calling an empty std::function would throw. An empty hook registered by a view also ends
    // here, without trying the fallback.
    if (!hook || !*hook) {
        co_return;
    }
    co_await (*hook)();
}

} // namespace mirt::editor
