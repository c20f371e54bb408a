#pragma once

#include "shell/home_launch_editor.h"

namespace mirt::notes {
class OpenedNoteIdNotifier;
}

namespace mirt::shell {

// Stand-in for the note editor until it is built: no stored session (nothing is reopened), no
// blank note to start, no explicit-blank flag and no editor error; the opened note id is the
// shared holder's.
class HomeLaunchEditorStandIn final : public HomeLaunchEditor {
public:
    explicit HomeLaunchEditorStandIn(notes::OpenedNoteIdNotifier& openedNote);

    QCoro::Task<std::optional<HomeLaunchSession>> loadLastSession() override;
    QCoro::Task<void> clearLastSession() override;
    QCoro::Task<void> startBlankNoteSession() override;
    [[nodiscard]] bool isExplicitBlankSession() const override { return false; }
    void disableExplicitBlankSession() override {}
    [[nodiscard]] bool hasErrorWithoutOpenNote() const override { return false; }
    [[nodiscard]] std::optional<QString> openedNoteId() const override;
    void setOpenedNoteId(const QString& noteId) override;

private:
    notes::OpenedNoteIdNotifier& m_openedNote;
};

} // namespace mirt::shell
