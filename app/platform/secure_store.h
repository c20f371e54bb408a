#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirt::platform {

// Raised by a secure store operation that did not complete; what() is the text to show.
class SecureStoreError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Small secrets (tokens, markers) in the system keyring, as text under a key. A store never
// writes a value in the clear: without a keyring every operation raises SecureStoreError
// whose message starts with kNoKeyringMessage and gives the reason.
class SecureStore {
public:
    static constexpr const char* kNoKeyringMessage = "No system keyring is available: ";

    virtual ~SecureStore() = default;

    // None when the key holds nothing.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    [[nodiscard]] virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace mirt::platform
