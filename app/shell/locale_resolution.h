#pragma once

#include "shell/app_locale.h"

#include <QList>

namespace mirt::shell {

// Matches the preferred locales, in order, against the supported ones: an equal locale wins at
// once; then one with the same language and script, then the same language and country; then
// the same language (taken at once for the first candidate unless the next candidate has the
// same language); then the same country; and when nothing matches, the first supported locale.
// `supported` must not be empty.
[[nodiscard]] AppLocale resolveLocale(const QList<AppLocale>& preferred,
                                      const QList<AppLocale>& supported);

} // namespace mirt::shell
