#include "platform/keychain_secure_store.h"

#include "platform/logging.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcSecureStore, "mirt.platform.secure_store")

namespace {

QCoro::Task<> runJob(QKeychain::Job& job)
{
    // Some back ends report at once from start(), so completion is caught before it.
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    if (!done) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
}

bool isMissingKeyring(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return true;
    case QKeychain::OtherError:
        // The Linux back ends report an unreachable session bus this way.
        return job.errorString().contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
               job.errorString().contains(QLatin1String("DBus"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

[[noreturn]] void raise(const QKeychain::Job& job, const char* action)
{
    const QString reason = job.errorString();
    qCWarning(lcSecureStore) << action << "失败:" << job.error() << reason;
    if (isMissingKeyring(job)) {
        throw SecureStoreError((QLatin1String(SecureStore::kNoKeyringMessage) + reason).toStdString());
    }
    throw SecureStoreError(reason.toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, JobObserver observer)
    : m_service(std::move(service)), m_observer(std::move(observer))
{
}

template <typename JobType>
std::unique_ptr<JobType> KeychainSecureStore::makeJob(const QString& key) const
{
    auto job = std::make_unique<JobType>(m_service);
    job->setAutoDelete(false);
    // Without a keyring the library would otherwise keep the secret in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    if (m_observer) {
        m_observer(*job);
    }
    return job;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        raise(*job, "读取安全存储");
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError) {
        raise(*job, "写入安全存储");
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        raise(*job, "删除安全存储");
    }
}

} // namespace mirt::platform
