/*
 * Narrows the permissions of new, existing and copied files, and still knows which ones the user
 * would normally give. keepNewFilesPrivate() swaps the process umask once and stores the old one,
 * from which userMask() and then usualPermissions() work afterwards. narrowExisting() and
 * copyOwnerOnly() act on files directly and do not depend on that call.
 */
#include "platform/file_modes.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <mutex>
#include <sys/stat.h>

namespace mirt::platform {

namespace {

constexpr mode_t kPrivateMask = 077;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::once_flag g_narrowed;
std::atomic<bool> g_haveUserMask{false};
mode_t g_userMask = 022;

// Links are skipped because chmod() would follow them and change the file they point to. An entry
// that cannot be read or changed is passed over and not counted.
void narrowOne(const QString& path, int& changed)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode) ||
        (info.st_mode & kOthersBits) == 0) {
        return;
    }
    // Keeps the owner's bits and the set-id and sticky bits: 0755 becomes 0700, 0644 becomes 0600.
    if (::chmod(native.constData(), info.st_mode & 07700) == 0) {
        ++changed;
    }
}

} // namespace

void FileModes::keepNewFilesPrivate()
{
    std::call_once(g_narrowed, [] {
        g_userMask = ::umask(kPrivateMask);
        // Set after g_userMask, so a thread that reads true here also sees the stored mask.
        g_haveUserMask = true;
    });
}

// umask() reveals the current mask only by replacing it, so the fallback sets one and puts the old
// one back at once.
mode_t FileModes::userMask()
{
    if (g_haveUserMask) {
        return g_userMask;
    }
    // Never narrowed in this process: the current mask is the user's.
    const mode_t mask = ::umask(kPrivateMask);
    ::umask(mask);
    return mask;
}

QFileDevice::Permissions FileModes::usualPermissions()
{
    const mode_t mask = userMask();
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner},  {S_IWUSR, QFileDevice::WriteOwner},
        {S_IRGRP, QFileDevice::ReadGroup},  {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},  {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto& [bit, permission] : bits) {
        // With mask 022 this leaves 0644: read and write for the owner, read for group and others.
        if ((0666 & ~mask & bit) != 0) {
            permissions |= permission;
        }
    }
    // Qt keeps a user and an owner view of the same bits.
    if (permissions.testFlag(QFileDevice::ReadOwner)) {
        permissions |= QFileDevice::ReadUser;
    }
    if (permissions.testFlag(QFileDevice::WriteOwner)) {
        permissions |= QFileDevice::WriteUser;
    }
    return permissions;
}

int FileModes::narrowExisting(const QStringList& roots)
{
    int changed = 0;
    for (const QString& root : roots) {
        if (root.isEmpty() || !QFileInfo(root).isDir()) {
            continue;
        }
        // The iterator yields only what lies below the root, so the root needs its own call.
        narrowOne(root, changed);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            narrowOne(it.next(), changed);
        }
    }
    return changed;
}

QString FileModes::copyOwnerOnly(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return in.errorString();
    }
    QSaveFile out(target);
    // The permissions are set before the first byte is written, so they already apply when the
    // contents arrive.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnly)) {
        return out.errorString();
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        // An empty read alone is no failure; with an error set the copy is dropped and the target
        // stays as it was.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return in.errorString();
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return out.errorString();
        }
    }
    if (!out.commit()) {
        return out.errorString();
    }
    return {};
}

} // namespace mirt::platform
