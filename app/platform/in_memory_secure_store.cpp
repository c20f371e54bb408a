/*
 * Secrets live in a hash table behind the coroutine interface; each operation first calls check(),
 * which throws while a reason for being unavailable is set.
 */
#include "platform/in_memory_secure_store.h"

namespace mirt::platform {

void InMemorySecureStore::check() const
{
    if (!m_unavailableReason.isEmpty()) {
        throw SecureStoreError(
            (QLatin1String(kNoKeyringMessage) + m_unavailableReason).toStdString());
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    // Thrown inside the coroutine, so the caller meets the error when awaiting the task, not at
    // the call.
    check();
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *found;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    check();
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    check();
    m_values.remove(key);
    co_return;
}

} // namespace mirt::platform
