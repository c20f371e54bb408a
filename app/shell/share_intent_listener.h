#pragma once

#include <QPointer>
#include <QWidget>

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

class ShareIntentProcessingNotifier;

// Shows its child and, while shared content is being processed, covers the window with a scrim
// and a "processing" card. On the desktop nothing is ever shared in, so the cover stays hidden.
class ShareIntentListener final : public QWidget {
    Q_OBJECT
public:
    ShareIntentListener(platform::ProviderContainer& container, QWidget* child,
                        QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] bool isOverlayShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ShareIntentProcessingNotifier& m_processing;
    QPointer<QWidget> m_child;
    QWidget* m_overlay = nullptr;
};

} // namespace mirt::shell
