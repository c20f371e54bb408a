/*
 * Keeps secrets in the desktop keyring through QtKeychain jobs awaited as coroutines. Each
 * operation builds its job with makeJob, hands it to runJob, which checks the session bus, starts
 * the job and waits for its end, and then reads the job's error code. Failures become a logged
 * warning and a SecureStoreError, with a missing keyring told apart from other errors. The
 * operation's coroutine owns the job until its result has been read.
 */
#include "platform/keychain_secure_store.h"

#include "platform/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcSecureStore, "mirt.platform.secure_store")

namespace {

// The keyring services of the Linux desktops, as named on the session bus.
constexpr const char* kKeyringServices[] = {"org.freedesktop.secrets", "org.kde.kwalletd6",
                                            "org.kde.kwalletd5", "org.kde.kwalletd"};

// Both the bus check and raise() end here, so a missing keyring is reported with the same leading
// text, followed by the reason.
[[noreturn]] void raiseNoKeyring(const QString& reason)
{
    qCWarning(lcSecureStore) << "No system keyring available:" << reason;
    throw SecureStoreError((QLatin1String(SecureStore::kNoKeyringMessage) + reason).toStdString());
}

// Without a session bus the library only says "Unknown error"; say why instead.
void requireSessionBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString detail = bus.lastError().message();
        raiseNoKeyring(detail.isEmpty()
                           ? QStringLiteral("the session bus is not reachable")
                           : QStringLiteral("the session bus is not reachable (%1)").arg(detail));
    }
}

// A service counts when it is running or when the bus can start it on demand; a wallet daemon that
// has not been used yet is only in the second group.
bool keyringServiceOnBus()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        return false;
    }
    const QStringList activatable = bus->activatableServiceNames().value();
    for (const char* name : kKeyringServices) {
        const QString service = QString::fromLatin1(name);
        if (bus->isServiceRegistered(service).value() || activatable.contains(service)) {
            return true;
        }
    }
    return false;
}

// Takes the job by reference: the caller must keep it alive until this task has ended.
QCoro::Task<> runJob(QKeychain::Job& job)
{
    requireSessionBus();
    // Some back ends report at once from start(), so completion is caught before it.
    bool done = false;
    const QMetaObject::Connection watch =
        QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    // A signal that has already fired would never wake the coroutine, so the wait is skipped when
    // start() finished the job.
    if (!done) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    // The lambda refers to the local `done`, so the connection must not outlast this frame.
    QObject::disconnect(watch);
}

bool isMissingKeyring(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return true;
    // OtherError is ambiguous: with none of the four names on the bus it means no keyring, but
    // with org.kde.kwalletd6 registered it is an ordinary failure.
    case QKeychain::OtherError:
        // The Linux back ends report a bus without any keyring service this way.
        return !keyringServiceOnBus();
    default:
        return false;
    }
}

[[noreturn]] void raise(const QKeychain::Job& job, const char* action)
{
    const QString reason = job.errorString();
    if (isMissingKeyring(job)) {
        raiseNoKeyring(
            job.error() == QKeychain::OtherError
                ? QStringLiteral("no keyring service on the session bus (%1)").arg(reason)
                : reason);
    }
    qCWarning(lcSecureStore) << action << "failed:" << job.error() << reason;
    throw SecureStoreError(reason.toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, JobObserver observer)
    : m_service(std::move(service)), m_observer(std::move(observer))
{}

template <typename JobType>
std::unique_ptr<JobType> KeychainSecureStore::makeJob(const QString& key) const
{
    auto job = std::make_unique<JobType>(m_service);
    // QtKeychain jobs delete themselves after finishing by default; here the unique_ptr owns the
    // job, and callers still read its error and text afterwards.
    job->setAutoDelete(false);
    // Without a keyring the library would otherwise keep the secret in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    // Runs after the settings above; a write job has no value yet at this point.
    if (m_observer) {
        m_observer(*job);
    }
    return job;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(*job);
    // An absent key is a normal answer, kept apart from a stored empty string.
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        raise(*job, "Reading secure storage");
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError) {
        raise(*job, "Writing secure storage");
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(*job);
    // Deleting a key that is not there counts as success, so remove() can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        raise(*job, "Deleting secure storage");
    }
}

} // namespace mirt::platform
