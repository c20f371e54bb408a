#pragma once

#include <QString>
#include <stdexcept>

namespace mirt::preview {

// A failure whose shown form is "Bad state: " followed by its message ("PDF not found: …",
// "File not found: …").
class PdfStateError final : public std::runtime_error {
public:
    explicit PdfStateError(const QString& message)
        : std::runtime_error(("Bad state: " + message).toStdString()), m_message(message)
    {}
    [[nodiscard]] const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace mirt::preview
