#pragma once

#include "platform/file_dialogs.h"

#include <QList>

namespace mirt::platform {

// File dialogs for tests: each call takes the next prepared answer (none = cancelled, also
// when nothing is prepared). A save with a path writes the bytes like the real dialog.
class FakeFileDialogs final : public FileDialogs {
public:
    void queueAnswer(std::optional<QString> path) { m_answers.append(std::move(path)); }
    [[nodiscard]] const QList<SaveFileRequest>& saveRequests() const { return m_saveRequests; }
    [[nodiscard]] const QStringList& titles() const { return m_titles; }

    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(QString title,
                                                               QStringList extensions) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;

private:
    std::optional<QString> nextAnswer();

    QList<std::optional<QString>> m_answers;
    QList<SaveFileRequest> m_saveRequests;
    QStringList m_titles;
};

} // namespace mirt::platform
