#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// Stand-in for the navigation sidebar until the spaces screens provide it: all notes, the
// inbox, the user's spaces, the trash and the settings, each a plain row that sets the note
// filter (or opens the settings) and then calls `onNavigate`.
class SpaceSidebarStandIn final : public QWidget {
    Q_OBJECT
public:
    SpaceSidebarStandIn(platform::ProviderContainer& container, std::function<void()> onNavigate,
                        QWidget* parent = nullptr);

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::function<void()> m_onNavigate;
    QVBoxLayout* m_rows;
};

} // namespace mirt::shell
