#pragma once

#include <QWidget>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

class PublishPreviewExperience;

// The narrow layout's site preview in place of the publish list (the home screen shows it
// while a preview loads, runs or failed for the selected site).
class PublishNarrowPreviewHost final : public QWidget {
    Q_OBJECT
public:
    explicit PublishNarrowPreviewHost(platform::ProviderContainer& container,
                                      QWidget* parent = nullptr);

    [[nodiscard]] PublishPreviewExperience* experience() const { return m_experience; }

private:
    PublishPreviewExperience* m_experience;
};

} // namespace mirt::publish
