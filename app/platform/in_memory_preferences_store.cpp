/*
 * A hash table stands in for the stored settings, and each operation calls check() first, so a
 * failing store throws before anything is read or changed.
 */
#include "platform/in_memory_preferences_store.h"

namespace mirt::platform {

void InMemoryPreferencesStore::check() const
{
    if (m_failing) {
        throw PreferencesUnavailableError("偏好设置不可用");
    }
}

bool InMemoryPreferencesStore::contains(const QString& key) const
{
    check();
    return m_values.contains(key);
}

void InMemoryPreferencesStore::remove(const QString& key)
{
    check();
    m_values.remove(key);
}

std::optional<QVariant> InMemoryPreferencesStore::read(const QString& key) const
{
    check();
    const auto it = m_values.constFind(key);
    // An absent key gives nullopt, which stays distinct from a key stored with an invalid
    // QVariant.
    return it == m_values.constEnd() ? std::nullopt : std::optional<QVariant>(*it);
}

void InMemoryPreferencesStore::write(const QString& key, const QVariant& value)
{
    check();
    m_values.insert(key, value);
}

} // namespace mirt::platform
