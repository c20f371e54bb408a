#pragma once

#include <QString>
#include <optional>

namespace mirt::publish {

// Checks a theme line before a site is saved. Codes: "empty", "invalid", "url_zip_invalid",
// "local_zip_invalid_name", "local_zip_not_found"; none when it may be saved. Downloads
// nothing; a registry reference is not looked up.
class ThemeExpressionValidator final {
public:
    explicit ThemeExpressionValidator(QString documentsRoot);

    [[nodiscard]] std::optional<QString> validateForSave(const QString& expression) const;
    [[nodiscard]] static std::optional<QString> validateDownloadUrlSync(const QString& address);

private:
    QString m_documentsRoot;
};

} // namespace mirt::publish
