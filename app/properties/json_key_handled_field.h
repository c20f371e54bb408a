#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <functional>

namespace mirt::properties {

// A field whose row decides first what a key does. The handler answers whether it takes the
// key; with `perform` false it only says so (for shortcut overrides, so that window shortcuts
// such as a dialog's Escape do not fire first). Keys it leaves go to the field and, when the
// field ignores them too, on to the command layers. Tab arrives here before focus traversal.
template <typename Base> class JsonKeyHandledField : public Base {
public:
    using Base::Base;
    using KeyHandler = std::function<bool(QKeyEvent* event, bool perform)>;

    void setKeyHandler(KeyHandler handler) { m_handler = std::move(handler); }

protected:
    bool event(QEvent* event) override
    {
        if (m_handler && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool perform = event->type() == QEvent::KeyPress;
            if (m_handler(key, perform)) {
                key->accept();
                return true;
            }
        }
        return Base::event(event);
    }

private:
    KeyHandler m_handler;
};

} // namespace mirt::properties
