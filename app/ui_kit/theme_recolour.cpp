/*
 * Translates colours and font families that widgets already carry after a switch of scheme or
 * interface font. apply builds one table from old to new colours and runs each widget's palette
 * and then its style sheet through it; applyFamily does the like for fonts. The order of
 * kRecolourRoles decides both the table and roleOf when roles share a colour.
 */
#include "ui_kit/theme_recolour.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <array>
#include <optional>

namespace mirt::ui_kit {

namespace {

// Text roles first: where two roles share a colour in the old scheme, the first one wins.
constexpr std::array kRecolourRoles = {
    &AppColorScheme::onSurface,
    &AppColorScheme::onSurfaceVariant,
    &AppColorScheme::primary,
    &AppColorScheme::onPrimary,
    &AppColorScheme::error,
    &AppColorScheme::onPrimaryContainer,
    &AppColorScheme::onSecondaryContainer,
    &AppColorScheme::onTertiaryContainer,
    &AppColorScheme::onErrorContainer,
    &AppColorScheme::secondary,
    &AppColorScheme::tertiary,
    &AppColorScheme::surface,
    &AppColorScheme::background,
    &AppColorScheme::surfaceDim,
    &AppColorScheme::surfaceBright,
    &AppColorScheme::surfaceContainerLowest,
    &AppColorScheme::surfaceContainerLow,
    &AppColorScheme::surfaceContainer,
    &AppColorScheme::surfaceContainerHigh,
    &AppColorScheme::surfaceContainerHighest,
    &AppColorScheme::primaryContainer,
    &AppColorScheme::secondaryContainer,
    &AppColorScheme::tertiaryContainer,
    &AppColorScheme::errorContainer,
    &AppColorScheme::outline,
    &AppColorScheme::outlineVariant,
    &AppColorScheme::inverseSurface,
    &AppColorScheme::inversePrimary,
};

using ColourMap = QHash<QRgb, QColor>;

// Keyed by red, green and blue with the alpha forced to opaque. If surface and background are both
// white in the old scheme, white leads to the new surface colour, because surface is listed
// earlier and later duplicates are not inserted.
ColourMap colourMap(const AppColorScheme& from, const AppColorScheme& to)
{
    ColourMap map;
    for (auto role : kRecolourRoles) {
        const QColor& old = from.*role;
        const QColor& next = to.*role;
        if (!old.isValid() || !next.isValid())
            continue;
        const QRgb key = old.rgb() | 0xFF000000u;
        if (!map.contains(key))
            map.insert(key, next);
    }
    return map;
}

// Looks up the colour without its opacity and puts that opacity on the result: black at alpha 97,
// with black mapped to white, gives white at alpha 97.
std::optional<QColor> mapped(const ColourMap& map, const QColor& colour)
{
    const auto found = map.constFind(colour.rgb() | 0xFF000000u);
    if (found == map.constEnd())
        return std::nullopt;
    QColor next = *found;
    next.setAlpha(colour.alpha());
    return next;
}

bool recolourPalette(QWidget* widget, const ColourMap& map)
{
    QPalette palette = widget->palette();
    bool changed = false;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            // Brushes that were not set explicitly are passed over. Writing them would mark them
            // as set and stop them from following the inherited palette.
            if (role == QPalette::NoRole || !palette.isBrushSet(group, role))
                continue;
            const QBrush& brush = palette.brush(group, role);
            // Gradients, textures and empty brushes have no single colour to translate, and
            // setColor would turn them into solid ones.
            if (brush.style() != Qt::SolidPattern)
                continue;
            if (const auto next = mapped(map, brush.color()); next && *next != brush.color()) {
                palette.setColor(group, role, *next);
                changed = true;
            }
        }
    }
    if (changed)
        widget->setPalette(palette);
    return changed;
}

// Rewrites only colours in the exact form "rgba(r, g, b, a)" with whole numbers; names, hex values
// and other spacing stay as they are.
void recolourStyleSheet(QWidget* widget, const ColourMap& map)
{
    const QString sheet = widget->styleSheet();
    if (sheet.isEmpty())
        return;
    // The form the application writes its colours in (AppStyle::cssColor).
    static const QRegularExpression rgba(
        QStringLiteral(R"(rgba\((\d+), (\d+), (\d+), (\d+)\))"));
    QString next;
    qsizetype copied = 0;
    bool changed = false;
    // Matches come from the untouched original sheet, so a replacement is not translated again.
    // Where black and white trade places, each changes just once.
    for (auto it = rgba.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QColor colour(match.captured(1).toInt(), match.captured(2).toInt(),
                            match.captured(3).toInt(), match.captured(4).toInt());
        const auto replacement = mapped(map, colour);
        if (!replacement || *replacement == colour)
            continue;
        // Copies the text between the previous replacement and this one. Skipped matches do not
        // move the copied position, so they travel along unchanged.
        next += sheet.mid(copied, match.capturedStart() - copied);
        next += QStringLiteral("rgba(%1, %2, %3, %4)")
                    .arg(replacement->red())
                    .arg(replacement->green())
                    .arg(replacement->blue())
                    .arg(replacement->alpha());
        copied = match.capturedEnd();
        changed = true;
    }
    // An unchanged sheet is not set again, which would make Qt restyle the widget for nothing.
    if (!changed)
        return;
    next += sheet.mid(copied);
    widget->setStyleSheet(next);
}

} // namespace

std::optional<ThemeRecolour::Role> ThemeRecolour::roleOf(const AppColorScheme& scheme,
                                                        const QColor& colour)
{
    for (auto role : kRecolourRoles) {
        const QColor& candidate = scheme.*role;
        // QColor::rgb() reports an opaque alpha, so the opacity of either colour plays no part in
        // the comparison.
        if (candidate.isValid() && candidate.rgb() == (colour.rgb() | 0xFF000000u))
            return role;
    }
    return std::nullopt;
}

// The pointers must be valid on entry; the QPointer copies notice only widgets destroyed from then
// on.
void ThemeRecolour::apply(const AppColorScheme& from, const AppColorScheme& to,
                          const QList<QWidget*>& widgets)
{
    if (from == to)
        return;
    const ColourMap map = colourMap(from, to);
    // A screen may rebuild part of itself when its palette changes: skip what has gone.
    QList<QPointer<QWidget>> alive;
    alive.reserve(widgets.size());
    for (QWidget* widget : widgets)
        alive.append(widget);
    for (const QPointer<QWidget>& widget : alive) {
        if (widget)
            recolourPalette(widget, map);
        // Tested a second time because setPalette delivers its change event directly, and a
        // handler may have deleted this very widget.
        if (widget)
            recolourStyleSheet(widget, map);
    }
}

// Does nothing when the new list already starts with the old family, even if the fallbacks after
// it differ.
void ThemeRecolour::applyFamily(const QString& from, const QStringList& to,
                                const QList<QWidget*>& widgets)
{
    if (from.isEmpty() || to.isEmpty() || to.first() == from)
        return;
    QList<QPointer<QWidget>> alive;
    alive.reserve(widgets.size());
    for (QWidget* widget : widgets)
        alive.append(widget);
    for (const QPointer<QWidget>& widget : alive) {
        if (!widget || widget->font().family() != from)
            continue;
        // Working on a copy of the widget's font keeps its size, weight and style; only the family
        // list is replaced.
        QFont font = widget->font();
        font.setFamilies(to);
        widget->setFont(font);
    }
}

} // namespace mirt::ui_kit
