#pragma once

#include "shell/home_launch_editor.h"

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The launch's view of the real note editor: the stored last session, the editor holder's
// blank note and error, the explicit-blank flag and the shared opened-note holder.
class HomeLaunchNoteEditor final : public HomeLaunchEditor {
public:
    explicit HomeLaunchNoteEditor(platform::ProviderContainer& container);

    QCoro::Task<std::optional<HomeLaunchSession>> loadLastSession() override;
    QCoro::Task<void> clearLastSession() override;
    QCoro::Task<void> startBlankNoteSession() override;
    [[nodiscard]] bool isExplicitBlankSession() const override;
    void disableExplicitBlankSession() override;
    [[nodiscard]] bool hasErrorWithoutOpenNote() const override;
    [[nodiscard]] std::optional<QString> openedNoteId() const override;
    void setOpenedNoteId(const QString& noteId) override;

private:
    platform::ProviderContainer& m_container;
};

} // namespace mirt::shell
