#include "shell/documents_root_lock.h"

#include <QDir>
#include <QLockFile>
#include <memory>

namespace mirt::shell {

namespace {

std::unique_ptr<QLockFile>& heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

} // namespace

bool DocumentsRootLock::acquire(const QString& documentsRoot)
{
    std::unique_ptr<QLockFile>& held = heldLock();
    const QString path = QDir(documentsRoot).filePath(QString::fromLatin1(kFileName));
    if (held && held->fileName() == path) {
        return true;
    }
    QDir().mkpath(documentsRoot);
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: the owner may run for weeks. A lock whose process is gone is still
    // taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    held = std::move(lock);
    return true;
}

bool DocumentsRootLock::isHeld()
{
    return heldLock() != nullptr;
}

void DocumentsRootLock::releaseForTesting()
{
    heldLock().reset();
}

} // namespace mirt::shell
