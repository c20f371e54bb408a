/*
 * Shows how many entries a container has, as a small label in the theme's auxiliary colour. The
 * wording comes from one static function, which the language callback calls for its text.
 */
#include "properties/json_type_badge.h"

#include "platform/localized_text.h"
#include "properties/json_editor_theme.h"
#include "ui_kit/app_style.h"

namespace mirt::properties {

JsonTypeBadge::JsonTypeBadge(JsonContainerKind kind, int count, QWidget* parent)
    : QLabel(parent)
{
    // Kind and count are captured by value, so the callback can rebuild the text after the
    // constructor returns.
    platform::followLanguage(this, [this, kind, count] { setText(text(kind, count)); });
    const JsonEditorTheme theme(parent);
    setFont(theme.collapsedTipFont());
    setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.auxiliaryTextColor())));
    // The width hint is ignored, so a long text cannot widen the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString JsonTypeBadge::text(JsonContainerKind kind, int count)
{
    const QString suffix = kind == JsonContainerKind::array ? platform::localized(" items", " 项")
                                                            : platform::localized(" keys", " 个字段");
    return QString::number(count) + suffix;
}

} // namespace mirt::properties
