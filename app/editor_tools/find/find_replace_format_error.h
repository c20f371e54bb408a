#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::editor_tools {

// A find query that is no valid regular expression; the message is the compiler's.
class FindReplaceFormatError final : public std::runtime_error {
public:
    explicit FindReplaceFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
};

} // namespace mirt::editor_tools
