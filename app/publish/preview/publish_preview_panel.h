#pragma once

#include <QWidget>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

class PublishPreviewExperience;

// The wide layout's site preview beside the publish list: the idle hint while nothing is
// previewed, no close in the error phase. Made once; the home screen keeps it alive (hidden)
// on the notes tab so that its page and history survive.
class PublishPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PublishPreviewPanel(platform::ProviderContainer& container, QWidget* parent = nullptr);

    [[nodiscard]] PublishPreviewExperience* experience() const { return m_experience; }

private:
    PublishPreviewExperience* m_experience;
};

} // namespace mirt::publish
