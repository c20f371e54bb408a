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

DocumentsRootLock::Outcome DocumentsRootLock::acquire(const QString& documentsRoot)
{
    std::unique_ptr<QLockFile>& held = heldLock();
    const QString path = QDir(documentsRoot).filePath(QString::fromLatin1(kFileName));
    if (held && held->fileName() == path) {
        return Outcome::acquired;
    }
    if (!QDir().mkpath(documentsRoot)) {
        return Outcome::notWritable;
    }
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: the owner may run for weeks. A lock whose process is gone is still
    // taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a lock file that exists and names a live process means another copy; failing to
        // create or write the file (permissions, a read-only or full disk) is about the folder.
        return lock->error() == QLockFile::LockFailedError ? Outcome::heldElsewhere
                                                           : Outcome::notWritable;
    }
    held = std::move(lock);
    return Outcome::acquired;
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
