#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

class PublishPreviewExperience;

// The page of "publish-preview/:siteId": the site preview on a page of its own. After its first
// frame it reports the page, switches the list column to the publish tab (through `showPublishTab`)
// and starts the site's preview unless that preview already runs. Closing stops the preview,
// then leaves the page.
class PublishPreviewRouteScreen final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Sets the home screen's list tab to publish.
        std::function<void()> showPublishTab;
        // Pops this page.
        std::function<void()> closePage;
    };

    PublishPreviewRouteScreen(platform::ProviderContainer& container, int32_t siteId, Hooks hooks,
                              QWidget* parent = nullptr);

    [[nodiscard]] PublishPreviewExperience* experience() const { return m_experience; }
    [[nodiscard]] int32_t siteId() const { return m_siteId; }
    // Runs once after the first frame; public for tests.
    QCoro::Task<void> bootstrap();

private:
    platform::ProviderContainer& m_container;
    int32_t m_siteId;
    Hooks m_hooks;
    PublishPreviewExperience* m_experience;
    bool m_bootstrapped = false;
};

} // namespace mirt::publish
