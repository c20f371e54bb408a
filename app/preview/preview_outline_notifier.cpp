#include "preview/preview_outline_notifier.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPreviewOutlineNotifier, "mirt.preview.outline_notifier")

namespace mirt::preview {

std::optional<int> PreviewOutlineNotifier::normalizeIndex(std::optional<int> index, int count)
{
    if (!index)
        return std::nullopt;
    if (*index >= 0 && *index < count)
        return index;
    qCWarning(lcPreviewOutlineNotifier).noquote()
        << QStringLiteral("PreviewOutlineNotifier: 收到越界的 activeIndex=%1, itemCount=%2, 自动重置为 null")
               .arg(*index)
               .arg(count);
    return std::nullopt;
}

void PreviewOutlineNotifier::updateItems(const QList<PreviewOutlineItem>& items)
{
    if (items.isEmpty()) {
        if (!state().items.isEmpty())
            setState({});
        return;
    }
    if (items == state().items)
        return;
    setState({items, normalizeIndex(state().activeIndex, int(items.size()))});
}

void PreviewOutlineNotifier::updateActiveIndex(std::optional<int> index)
{
    if (state().items.isEmpty())
        return;
    setState({state().items, normalizeIndex(index, int(state().items.size()))});
}

void PreviewOutlineNotifier::clear()
{
    setState({});
}

} // namespace mirt::preview
