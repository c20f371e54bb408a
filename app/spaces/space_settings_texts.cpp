/*
 * Each function picks the English or Chinese prefix at the moment of the call and appends the
 * error text unchanged, so a message already built does not follow a later change of language.
 */
#include "spaces/space_settings_texts.h"

#include "platform/localized_text.h"

namespace mirt::spaces::SpaceSettingsTexts {

QString createFailed(const QString& error)
{
    return platform::localized("Failed to create space: ", "创建空间失败: ") + error;
}

QString updateFailed(const QString& error)
{
    return platform::localized("Failed to update space: ", "更新空间失败: ") + error;
}

QString deleteFailed(const QString& error)
{
    return platform::localized("Failed to delete space: ", "删除空间失败: ") + error;
}

QString orderFailed(const QString& error)
{
    return platform::localized("Failed to update space order: ", "更新空间顺序失败: ") + error;
}

} // namespace mirt::spaces::SpaceSettingsTexts
