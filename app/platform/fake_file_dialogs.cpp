/*
 * Answers each dialog call from a queue prepared beforehand, without waiting for anything, and
 * keeps the titles, and for saves the whole request, for later inspection.
 */
#include "platform/fake_file_dialogs.h"

namespace mirt::platform {

std::optional<QString> FakeFileDialogs::nextAnswer()
{
    return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(SaveFileRequest request)
{
    // Recorded before the answer is taken, so a cancelled save is listed too.
    m_titles.append(request.title);
    m_saveRequests.append(request);
    const std::optional<QString> path = nextAnswer();
    if (path) {
        writeFile(*path, request.bytes);
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(QString title, QStringList extensions)
{
    Q_UNUSED(extensions);
    m_titles.append(title);
    co_return nextAnswer();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::chooseFolder(QString title)
{
    m_titles.append(title);
    co_return nextAnswer();
}

} // namespace mirt::platform
