#pragma once

#include "platform/localized_text.h"
#include "publish/deploy/deploy_site_session.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::publish {

// The texts of the deploy pages' figures. `language` none reads as English.

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB": one decimal from a kilobyte on.
[[nodiscard]] QString formatDeployBytes(int64_t bytes);
// "Duration: 1 min 1 sec" and its Chinese form; under a second says so.
[[nodiscard]] QString formatDeployDurationHuman(std::optional<platform::LocalizationKind> language,
                                                int64_t ms);
// How long ago a run started: "Just now" (also for a time ahead of `nowMs`), minutes, hours,
// then the local date and time as "3/7 09:05".
[[nodiscard]] QString formatDeployRelativeTime(std::optional<platform::LocalizationKind> language,
                                               int64_t nowMs, int64_t startedAtMs);
// "512.0 KB / 2.0 MB (25%)"; Chinese uses full-width brackets.
[[nodiscard]] QString formatDeployUploadFigures(std::optional<platform::LocalizationKind> language,
                                                int64_t bytesSent, int64_t totalBytes,
                                                int64_t percent);
// "Downloaded 3 · Pending 2 · Discovered 5" and its Chinese form.
[[nodiscard]] QString formatDeployExportCounts(std::optional<platform::LocalizationKind> language,
                                               int64_t downloaded, int64_t pending,
                                               int64_t discovered);
// "No answer from Vercel, trying again (2/4)…", "Could not reach …", "Vercel answered with an
// error (HTTP 503), trying again …" and their Chinese forms; `platformName` as displayed.
[[nodiscard]] QString formatDeployRetryNotice(std::optional<platform::LocalizationKind> language,
                                              const QString& platformName,
                                              const DeployRetryNotice& notice);

// What the toast, the history and a run's record say of a deploy the user stopped, in the
// active language.
[[nodiscard]] QString deployCancelledText();

} // namespace mirt::publish
