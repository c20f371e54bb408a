/*
 * Seeds the site form's editable state from stored values, or from defaults for a new site, and
 * turns it back into a payload for saving. The constructor fills the public fields and builds the
 * configuration tree; buildPayload reads both and changes neither. The payload has to be built
 * before dispose, since the tree is gone afterwards.
 */
#include "publish/sites/publish_site_form_session.h"

#include "properties/json_tree_controller.h"
#include "properties/json_tree_serializer.h"

namespace mirt::publish {

PublishSiteFormSession::PublishSiteFormSession(
    std::optional<core_bridge::PublishSiteListItem> existing,
    const std::optional<QString>& configJson, const std::optional<QString>& contentTagRoot,
    const std::optional<QString>& spaceId)
    : m_existing(std::move(existing))
{
    title = m_existing ? m_existing->title : QString();
    theme = m_existing ? m_existing->theme : QString::fromLatin1(kDefaultTheme);
    const QString space = spaceId.value_or(QString()).trimmed();
    // The text is already trimmed, so " Inbox " becomes "" here, while an id that merely contains
    // the word, such as "inbox2", is kept.
    selectedSpaceId =
        space.compare(QStringLiteral("inbox"), Qt::CaseInsensitive) == 0 ? QString() : space;
    const QString root = contentTagRoot.value_or(QString()).trimmed();
    if (!root.isEmpty()) {
        tagPathRoot = {root};
    }
    m_config = properties::JsonTreeController::free(
        properties::JsonTreeSerializer::parseMetaMap(configJson.value_or(QStringLiteral("{}"))));
}

PublishSiteFormSession::~PublishSiteFormSession() = default;

core_bridge::PublishSitePayload PublishSiteFormSession::buildPayload() const
{
    core_bridge::PublishSitePayload payload;
    payload.title = title.trimmed();
    payload.spaceId = selectedSpaceId;
    const QString trimmedTheme = theme.trimmed();
    payload.theme = trimmedTheme.isEmpty() ? QString::fromLatin1(kDefaultTheme) : trimmedTheme;
    if (!tagPathRoot.isEmpty()) {
        payload.contentTagRoot = tagPathRoot.constFirst();
    }
    // Once dispose has run, this yields "{}" whatever the user had entered.
    payload.configJson = m_config
                             ? properties::JsonTreeSerializer::encodeMetaMap(m_config->exportJson())
                             : QStringLiteral("{}");
    return payload;
}

void PublishSiteFormSession::dispose()
{
    m_config.reset();
}

} // namespace mirt::publish
