#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::preview {

// A failed full-page screenshot; what() is the text shown after "Screenshot failed: ".
class ScreenshotError final : public std::runtime_error {
public:
    explicit ScreenshotError(const QString& message) : std::runtime_error(message.toStdString()) {}

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

} // namespace mirt::preview
