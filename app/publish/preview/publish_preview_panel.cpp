/*
 * Fills its whole area with one desktop-style PublishPreviewExperience, passing it two empty
 * callbacks; the Qt parent-child tree owns that experience, so the pointer from `experience()`
 * lasts as long as the panel.
 */
#include "publish/preview/publish_preview_panel.h"

#include "publish/preview/publish_preview_experience.h"

#include <QVBoxLayout>

namespace mirt::publish {

PublishPreviewPanel::PublishPreviewPanel(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_experience(new PublishPreviewExperience(
          container, PublishPreviewPresentation::desktopPanel, true, {}, {}, this))
{
    setObjectName(QStringLiteral("PublishPreviewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_experience);
}

} // namespace mirt::publish
