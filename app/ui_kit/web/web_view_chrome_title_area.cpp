/*
 * Builds a small column that is centred vertically in the bar and filled once, in the constructor.
 * A trimmed title decides the layout: with one, a title label stands above a fainter address
 * label; without one, the address alone takes the title's font and full-strength colour. Both
 * paths pass the address through withoutScheme and startEllipsisText, and both end in the shared
 * styling helper.
 */
#include "ui_kit/web/web_view_chrome_title_area.h"

#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/elided_label.h"

#include <QVBoxLayout>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// The title's pixel size is this ratio times the small label size and the text scale, rounded: a
// label size of 10 at scale 1.2 would give 15.6, so 16.
constexpr double kTitleToLabelRatio = 1.3;
constexpr double kAddressOpacity = 0.55;

QLabel* styled(QLabel* label, const QFont& font, const QColor& color)
{
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppStyle::cssColor(color)));
    return label;
}

} // namespace

WebViewChromeTitleArea::WebViewChromeTitleArea(const QString& title, const QString& url,
                                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebViewChromeTitleArea"));
    const AppTheme theme = AppThemeNotifier::of(parent ? parent : this);
    QFont titleFont = DesktopCompactContext::of(parent ? parent : this).appBarTitleFont();
    titleFont.setPixelSize(int(std::lround(
        kTitleToLabelRatio * AppTheme::textRoleSize(AppTextRole::labelSmall) * theme.textScale)));
    titleFont.setWeight(QFont::Medium);
    QColor addressColor = theme.scheme.onSurfaceVariant;
    addressColor.setAlphaF(float(kAddressOpacity));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches here and at the end keep the text centred vertically, whether it takes one
    // line or two.
    column->addStretch(1);
    const QString trimmedTitle = title.trimmed();
    // A title made only of spaces counts as no title; m_title then stays null, so users of
    // titleLabel() must expect null.
    if (!trimmedTitle.isEmpty()) {
        m_title = styled(new ElidedLabel(trimmedTitle), titleFont, theme.scheme.onSurface);
        column->addWidget(m_title);
        column->addSpacing(kTitleAddressGap);
        m_address = startEllipsisText(withoutScheme(url), theme.font(AppTextRole::labelSmall),
                                      addressColor);
        column->addWidget(m_address);
    } else {
        m_address = startEllipsisText(withoutScheme(url), titleFont, theme.scheme.onSurface);
        column->addWidget(m_address);
    }
    column->addStretch(1);
}

QString WebViewChromeTitleArea::withoutScheme(const QString& url)
{
    const QString trimmed = url.trimmed();
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (trimmed.startsWith(scheme))
            return trimmed.mid(scheme.size());
    }
    return trimmed;
}

QLabel* WebViewChromeTitleArea::startEllipsisText(const QString& text, const QFont& font,
                                                  const QColor& color)
{
    auto* label = new ElidedLabel(text);
    // A direction set explicitly is not replaced by the parent's, and it keeps AlignLeft from
    // being mirrored to the right in a right-to-left window.
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return styled(label, font, color);
}

} // namespace mirt::ui_kit
