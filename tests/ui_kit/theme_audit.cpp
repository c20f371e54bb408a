/*
 * Searches a widget tree for leftovers of an earlier theme and returns one line of text per
 * finding. Colours are compared as opaque RGB values in sets built from one shared table of scheme
 * roles. The colour audit gathers candidates from palettes, style sheets and pictures and puts
 * them through the same staleness test; the font audit walks the tree the same way. A colour both
 * schemes share cannot be told apart, so a caller may first separate the schemes with the function
 * that nudges colliding roles.
 */
#include "theme_audit.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <array>
#include <optional>

namespace mirt::test {

namespace {

using ui_kit::AppColorScheme;

// Both the set builder and distinctScheme loop over this table, so a role missing here is neither
// found stale nor kept distinct. Order matters too: when two roles of one scheme collide, the
// later one is moved.
constexpr std::array kRoles = {
    &AppColorScheme::primary,          &AppColorScheme::onPrimary,
    &AppColorScheme::primaryContainer, &AppColorScheme::onPrimaryContainer,
    &AppColorScheme::secondary,        &AppColorScheme::onSecondary,
    &AppColorScheme::secondaryContainer, &AppColorScheme::onSecondaryContainer,
    &AppColorScheme::tertiary,         &AppColorScheme::onTertiary,
    &AppColorScheme::error,            &AppColorScheme::onError,
    &AppColorScheme::errorContainer,   &AppColorScheme::onErrorContainer,
    &AppColorScheme::surface,          &AppColorScheme::onSurface,
    &AppColorScheme::surfaceDim,       &AppColorScheme::surfaceBright,
    &AppColorScheme::surfaceContainerLowest, &AppColorScheme::surfaceContainerLow,
    &AppColorScheme::surfaceContainer, &AppColorScheme::surfaceContainerHigh,
    &AppColorScheme::surfaceContainerHighest, &AppColorScheme::onSurfaceVariant,
    &AppColorScheme::outline,          &AppColorScheme::outlineVariant,
    &AppColorScheme::inverseSurface,   &AppColorScheme::inversePrimary,
    &AppColorScheme::background,
};

QSet<QRgb> roleColours(const AppColorScheme& scheme)
{
    QSet<QRgb> colours;
    for (auto role : kRoles)
        if ((scheme.*role).isValid())
            colours.insert((scheme.*role).rgb() | 0xFF000000u);
    return colours;
}

QString nameOf(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text().left(30));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" [%1]").arg(button->text().isEmpty() ? button->toolTip().left(30)
                                                                     : button->text().left(30));
    return name;
}

// The commonest opaque colour of a picture: the ink an icon is drawn in.
std::optional<QRgb> inkOf(const QImage& picture)
{
    // The conversion makes each pixel one unpremultiplied QRgb, which the cast of the scan line
    // relies on. Only full alpha is counted, so antialiased edges cannot outvote solid strokes,
    // and an empty or wholly translucent picture gives nullopt.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 255)
                ++counts[line[x]];
    }
    std::optional<QRgb> best;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

} // namespace

QStringList staleSchemeColours(QWidget* root, const AppColorScheme& current,
                               const AppColorScheme& stale)
{
    const QSet<QRgb> now = roleColours(current);
    QSet<QRgb> old = roleColours(stale);
    // A colour in both schemes proves nothing, so it is dropped: with stale {A, B} and current {B,
    // C}, just A is searched for.
    old.subtract(now);
    // A fully transparent colour shows nothing and is passed over; a translucent one is matched by
    // its RGB alone.
    const auto isStale = [&old](const QColor& colour) {
        return colour.isValid() && colour.alpha() > 0 && old.contains(colour.rgb() | 0xFF000000u);
    };
    // Groups 1 to 3 hold the decimal channels of rgb() or rgba(), whose alpha is not captured;
    // group 4 holds the digits of #rrggbb. An empty group 4 therefore tells below which form
    // matched.
    static const QRegularExpression cssColour(
        QStringLiteral(R"(rgba?\((\d+),\s*(\d+),\s*(\d+)|#([0-9a-fA-F]{6})\b)"));

    QStringList findings;
    // findChildren descends through the whole tree but leaves out root itself, hence the explicit
    // first entry.
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QPalette palette = widget->palette();
        // NoRole is a value inside the enum's range that names no colour, so the loop has to step
        // over it.
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            if (role == QPalette::NoRole || !palette.isBrushSet(QPalette::Active, role))
                continue;
            if (isStale(palette.color(QPalette::Active, role)))
                findings << QStringLiteral("%1: palette role %2 is %3")
                                .arg(nameOf(widget))
                                .arg(r)
                                .arg(palette.color(QPalette::Active, role).name());
        }
        for (auto it = cssColour.globalMatch(widget->styleSheet()); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QColor colour = match.captured(4).isEmpty()
                                      ? QColor(match.captured(1).toInt(), match.captured(2).toInt(),
                                               match.captured(3).toInt())
                                      : QColor(QLatin1Char('#') + match.captured(4));
            if (isStale(colour))
                findings << QStringLiteral("%1: style sheet colour %2")
                                .arg(nameOf(widget), colour.name());
        }
        // A button's icon is rendered afresh at its own iconSize, so an icon that follows the
        // theme shows its present ink, while one made of fixed pixels still shows the old.
        QImage picture;
        if (const auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull())
            picture = label->pixmap().toImage();
        else if (const auto* button = qobject_cast<QAbstractButton*>(widget);
                 button && !button->icon().isNull())
            picture = button->icon().pixmap(button->iconSize()).toImage();
        if (!picture.isNull())
            if (const auto ink = inkOf(picture); ink && isStale(QColor::fromRgb(*ink)))
                findings << QStringLiteral("%1: picture drawn in %2")
                                .arg(nameOf(widget), QColor::fromRgb(*ink).name());
    }
    return findings;
}

AppColorScheme distinctScheme(AppColorScheme scheme, const AppColorScheme& other)
{
    QSet<QRgb> used = roleColours(other);
    for (auto role : kRoles) {
        QColor& colour = scheme.*role;
        if (!colour.isValid())
            continue;
        // Blue steps up by one and wraps from 255 to 0, so #FEF7FF already in use becomes #FEF700.
        // At most 57 colours can be taken (29 from other, 28 from earlier roles), fewer than the
        // 256 blues, so the loop ends.
        while (used.contains(colour.rgb() | 0xFF000000u))
            colour.setBlue((colour.blue() + 1) % 256);
        used.insert(colour.rgb() | 0xFF000000u);
    }
    return scheme;
}

QStringList widgetsDrawingFamily(QWidget* root, const QString& family)
{
    QStringList findings;
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QFont font = widget->font();
        // Only the first family is compared, as later ones are fallbacks; a font without a list is
        // judged by its single family name.
        const QStringList families = font.families().isEmpty() ? QStringList{font.family()}
                                                                : font.families();
        if (!families.isEmpty() && families.first() == family)
            findings << nameOf(widget);
    }
    return findings;
}

} // namespace mirt::test
