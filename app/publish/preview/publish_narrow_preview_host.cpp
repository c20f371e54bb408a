/*
 * Fills itself edge to edge with one preview experience in the narrow inline presentation; as the
 * empty hint is turned off, an idle state shows the loading body, and closing runs no extra
 * callback.
 */
#include "publish/preview/publish_narrow_preview_host.h"

#include "publish/preview/publish_preview_experience.h"

#include <QVBoxLayout>

namespace mirt::publish {

PublishNarrowPreviewHost::PublishNarrowPreviewHost(platform::ProviderContainer& container,
                                                   QWidget* parent)
    : QWidget(parent),
      m_experience(new PublishPreviewExperience(
          container, PublishPreviewPresentation::narrowInline, false, {}, {}, this))
{
    setObjectName(QStringLiteral("PublishNarrowPreviewHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_experience);
}

} // namespace mirt::publish
