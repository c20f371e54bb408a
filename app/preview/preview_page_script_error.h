#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::preview {

// An asynchronous page function failed; what() is the page's error text.
class PreviewPageScriptError final : public std::runtime_error {
public:
    explicit PreviewPageScriptError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace mirt::preview
