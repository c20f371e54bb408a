/*
 * Captures log messages for the length of a scope in a test. Construction turns the application's
 * logging on and installs a static message handler, which finds the live object through one static
 * pointer, keeps what matches and passes the rest to the handler installed before it. Destruction
 * puts handler and switch back. With that one shared pointer, just one capture may live at a time.
 */
#pragma once

#include "platform/logging.h"

#include <QStringList>
#include <QtGlobal>

// Collects the messages of the categories starting with a prefix while it lives; the
// application's own categories are switched on for that time.
class LogCapture final {
public:
    explicit LogCapture(const char* categoryPrefix) : m_prefix(categoryPrefix)
    {
        m_wasEnabled = mirt::platform::Logging::isEnabled();
        mirt::platform::Logging::setEnabled(true);
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
        mirt::platform::Logging::setEnabled(m_wasEnabled);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = current();
        if (self && context.category &&
            qstrncmp(context.category, self->m_prefix, qstrlen(self->m_prefix)) == 0) {
            // A captured message stops here and is not passed on.
            self->m_lines << message;
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    // Kept as a bare pointer, so the string must outlive the capture, as a literal does.
    const char* m_prefix;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    bool m_wasEnabled = false;
};
