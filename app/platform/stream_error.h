#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace mirt::platform {

// How an event stream ended in failure: an exception, an error text, or both.
struct StreamError {
    QString message;
    std::exception_ptr exception;

    // The message, else the exception's own text.
    [[nodiscard]] QString text() const
    {
        if (!message.isEmpty() || !exception) {
            return message;
        }
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("未知错误");
        }
    }

    // Throws the exception, or a std::runtime_error with the message when there is none.
    [[noreturn]] void rethrow() const
    {
        if (exception) {
            std::rethrow_exception(exception);
        }
        throw std::runtime_error(message.toStdString());
    }
};

} // namespace mirt::platform
