/*
 * Turns stored or requested text sizes into whole pixels within the allowed range, accepting
 * decimal text or a fixed size name.
 */
#include "fonts/ui_font_scale.h"

#include <QHash>
#include <algorithm>

namespace mirt::fonts {

int UiFontScale::clampFontSize(int size)
{
    return std::clamp(size, kMinFontSize, kMaxFontSize);
}

std::optional<int> UiFontScale::fromStorage(const std::optional<QString>& stored)
{
    if (!stored) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = stored->toInt(&ok);
    if (ok) {
        return clampFontSize(number);
    }
    // Names match exactly, case included, so "Large" gives none, as does "14.5". The sizes listed
    // lie within the limits and need no clamp.
    static const QHash<QString, int> kNamedSizes{
        {QStringLiteral("small"), 12},      {QStringLiteral("standard"), 14},
        {QStringLiteral("comfortable"), 16}, {QStringLiteral("large"), 18},
        {QStringLiteral("extraLarge"), 20}, {QStringLiteral("xl"), 20},
    };
    const auto it = kNamedSizes.constFind(*stored);
    if (it == kNamedSizes.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace mirt::fonts
