#pragma once

#include "publish/deploy/deploy_platform_section.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// The credentials page "Deploy targets": one token section per platform. As a routed page it
// has an app bar and refuses to go back while a section holds unsaved input until the user
// agrees; inside the settings modal it registers the same question in the settings' leave-check
// slot while it is shown.
class DeploySettingsScreen final : public QWidget {
    Q_OBJECT
public:
    // `validate` defaults to asking the core; `onBack` leaves the routed page.
    DeploySettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                         std::function<void()> onBack = {},
                         DeployPlatformSection::Validator validate = {},
                         QWidget* parent = nullptr);
    ~DeploySettingsScreen() override;

    [[nodiscard]] bool isInSettingsModal() const { return m_isInSettingsModal; }
    [[nodiscard]] QList<DeployPlatformSection*> sections() const { return m_sections; }
    [[nodiscard]] bool hasAnyUnsavedChanges() const { return !m_dirtyPlatforms.isEmpty(); }

    // Whether leaving is allowed: at once with nothing unsaved, else the user's answer.
    QCoro::Task<bool> confirmLeaveIfNeeded();
    // The routed page's back action: leaves unless the user keeps the unsaved input.
    QCoro::Task<void> requestBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSectionDirty(DeployPlatformKind kind, bool dirty);

    bool m_isInSettingsModal;
    std::function<void()> m_onBack;
    QList<DeployPlatformSection*> m_sections;
    QSet<int> m_dirtyPlatforms;
    int m_leaveCheckToken = 0;
    bool m_leaveCheckRequested = false;
};

} // namespace mirt::publish
