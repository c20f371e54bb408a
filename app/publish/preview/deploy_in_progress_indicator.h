#pragma once

#include <QToolButton>
#include <functional>

namespace mirt::publish {

// A small turning ring (16 px, stroke 1.5, primary colour) as a button of at least 32 by 32
// with a tooltip: shown while a deploy of the site runs.
class DeployInProgressIndicator final : public QToolButton {
    Q_OBJECT
public:
    // `onPressed` empty: the button shows but is disabled (the deploy view is not available).
    DeployInProgressIndicator(const QString& tooltip, std::function<void()> onPressed,
                              QWidget* parent = nullptr);
};

} // namespace mirt::publish
