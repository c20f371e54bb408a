#pragma once

#include "platform/preferences_store.h"

#include <QHash>

namespace mirt::platform {

// Preferences kept in memory, for tests; setFailing makes every operation throw like an
// unavailable store.
class InMemoryPreferencesStore final : public PreferencesStore {
public:
    void setFailing(bool failing) { m_failing = failing; }
    [[nodiscard]] bool isFailing() const { return m_failing; }
    [[nodiscard]] int size() const { return static_cast<int>(m_values.size()); }

    [[nodiscard]] bool contains(const QString& key) const override;
    void remove(const QString& key) override;

protected:
    [[nodiscard]] std::optional<QVariant> read(const QString& key) const override;
    void write(const QString& key, const QVariant& value) override;

private:
    void check() const;

    QHash<QString, QVariant> m_values;
    bool m_failing = false;
};

} // namespace mirt::platform
