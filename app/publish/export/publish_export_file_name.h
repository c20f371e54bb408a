#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::publish {

// The name the export's Save As suggests: the site's title, "-", the export's session tag and
// ".zip", made safe for file systems as every suggested name is (each \ / : * ? " < > | becomes
// "_") and cut to 80 characters with its ".zip" kept.
class PublishExportFileName final {
public:
    static constexpr int kMaxLength = 80;

    // The trimmed title, or "publish-site-<id>" when there is none or it is blank.
    [[nodiscard]] static QString siteName(const std::optional<QString>& title, int32_t siteId);
    // The trimmed tag, or the local time `now` as "yyyyMMdd-HHmmss".
    [[nodiscard]] static QString sessionTag(const std::optional<QString>& tag, const QDateTime& now);
    [[nodiscard]] static QString sanitize(const QString& text);
    [[nodiscard]] static QString suggest(const std::optional<QString>& title, int32_t siteId,
                                         const std::optional<QString>& tag, const QDateTime& now);
};

} // namespace mirt::publish
