#pragma once

#include "shell/app_host_view.h"

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

class ShareIntentProcessingNotifier;

// Shows its child and, while shared content is being processed, covers the window with a scrim
// and a "processing" card. On the desktop nothing is ever shared in, so the cover stays hidden.
class ShareIntentListener final : public AppHostView {
    Q_OBJECT
public:
    ShareIntentListener(platform::ProviderContainer& container, ChildBuilder buildChild,
                        QWidget* parent = nullptr);

    [[nodiscard]] bool isOverlayShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ShareIntentProcessingNotifier& m_processing;
    QWidget* m_overlay = nullptr;
};

} // namespace mirt::shell
