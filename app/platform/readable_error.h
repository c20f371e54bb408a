#pragma once
// What a user is shown of a failure: the message itself, without the class name that the
// binding layer wraps a core error in and without a stack trace; the log keeps the whole text.

#include <QString>

#include <exception>

namespace mirt::platform {

// `text` with every "CoreCallException(…)"-style wrapper reduced to its message and every
// stack-trace part dropped.
[[nodiscard]] QString readableError(const QString& text);
[[nodiscard]] QString readableError(const std::exception& error);

} // namespace mirt::platform
