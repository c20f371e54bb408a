// Taking the documents root tells another running copy from a folder that cannot be written.

#include "shell/documents_root_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using mirt::shell::DocumentsRootLock;
using Outcome = DocumentsRootLock::Outcome;

namespace {

constexpr uid_t kUnprivileged = 65534;

// Root may write into any folder whatever its mode; while this lives, a process run by root
// acts as an ordinary user, so a read-only folder refuses it as it refuses that user.
class ActAsOrdinaryUser final {
public:
    ActAsOrdinaryUser()
    {
        if (::geteuid() == 0)
            m_switched = ::setegid(kUnprivileged) == 0 && ::seteuid(kUnprivileged) == 0;
    }
    ~ActAsOrdinaryUser()
    {
        if (m_switched) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    ActAsOrdinaryUser(const ActAsOrdinaryUser&) = delete;
    ActAsOrdinaryUser& operator=(const ActAsOrdinaryUser&) = delete;

    // False when root could not give up its rights: the folder's mode would not bite.
    [[nodiscard]] bool ok() const { return ::geteuid() != 0; }

private:
    bool m_switched = false;
};

struct LockCase {
    const char* name;
    // Prepares the situation under `base` and answers the documents root to take.
    // `other` may take the lock as another holder would.
    std::function<QString(const QString& base, std::unique_ptr<QLockFile>& other)> prepare;
    bool asOrdinaryUser;
    Outcome expected;
};

class DocumentsRootLockTest : public ::testing::TestWithParam<LockCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        // Reachable by the ordinary user the read-only case acts as.
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
    }
    void TearDown() override
    {
        DocumentsRootLock::releaseForTesting();
        // The read-only folder is made writable again so the temporary folder can go.
        ::chmod(QFile::encodeName(m_base.filePath(QStringLiteral("docs"))).constData(), 0755);
    }

    QTemporaryDir m_base;
};

TEST_P(DocumentsRootLockTest, TellsWhyTheRootCannotBeTaken)
{
    const LockCase& c = GetParam();
    std::unique_ptr<QLockFile> other;
    const QString root = c.prepare(m_base.path(), other);
    ASSERT_FALSE(root.isEmpty());
    Outcome outcome;
    {
        std::optional<ActAsOrdinaryUser> user;
        if (c.asOrdinaryUser) {
            user.emplace();
            ASSERT_TRUE(user->ok()) << "could not act as an ordinary user";
        }
        outcome = DocumentsRootLock::acquire(root);
    }
    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(DocumentsRootLock::isHeld(), c.expected == Outcome::acquired);
}

QString makeFolder(const QString& base, mode_t mode)
{
    const QString root = QDir(base).filePath(QStringLiteral("docs"));
    if (!QDir().mkpath(root) || ::chmod(QFile::encodeName(root).constData(), mode) != 0)
        return {};
    return root;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentsRootLockTest,
    ::testing::Values(
        LockCase{"free",
                 [](const QString& base, std::unique_ptr<QLockFile>&) { return makeFolder(base, 0755); }, false,
                 Outcome::acquired},
        LockCase{"heldByAnotherHolder",
                 [](const QString& base, std::unique_ptr<QLockFile>& other) {
                     const QString root = makeFolder(base, 0755);
                     other = std::make_unique<QLockFile>(
                         QDir(root).filePath(QString::fromLatin1(DocumentsRootLock::kFileName)));
                     other->setStaleLockTime(0);
                     return other->tryLock(0) ? root : QString();
                 },
                 false, Outcome::heldElsewhere},
        LockCase{"readOnlyFolder",
                 [](const QString& base, std::unique_ptr<QLockFile>&) { return makeFolder(base, 0500); }, true,
                 Outcome::notWritable},
        // A file where a folder of the path should be: the folder can never be made.
        LockCase{"folderUnderAFile",
                 [](const QString& base, std::unique_ptr<QLockFile>&) {
                     const QString file = QDir(base).filePath(QStringLiteral("plain"));
                     QFile f(file);
                     if (!f.open(QIODevice::WriteOnly))
                         return QString();
                     return file + QStringLiteral("/docs");
                 },
                 false, Outcome::notWritable}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return info.param.name; });

TEST(DocumentsRootLock, TakingTheSameRootAgainKeepsIt)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    EXPECT_EQ(DocumentsRootLock::acquire(base.path()), Outcome::acquired);
    EXPECT_EQ(DocumentsRootLock::acquire(base.path()), Outcome::acquired);
    DocumentsRootLock::releaseForTesting();
}

} // namespace
