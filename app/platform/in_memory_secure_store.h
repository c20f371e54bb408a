#pragma once

#include "platform/secure_store.h"

#include <QHash>

namespace mirt::platform {

// A secure store in memory, for tests. setUnavailable makes it behave like a machine without
// a keyring: every operation raises the same error as the real store and nothing is kept.
class InMemorySecureStore final : public SecureStore {
public:
    void setUnavailable(QString reason) { m_unavailableReason = std::move(reason); }
    void setAvailable() { m_unavailableReason.clear(); }
    [[nodiscard]] int size() const { return static_cast<int>(m_values.size()); }

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

private:
    void check() const;

    QHash<QString, QString> m_values;
    QString m_unavailableReason;
};

} // namespace mirt::platform
