#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace mirt::platform {

// Unpredictable values (identifiers, tokens, nonces) from the operating system's generator;
// never seeded, never the deterministic generator.
class SecureRandom final {
public:
    [[nodiscard]] static QByteArray bytes(int count);
    // Uniform in [0, bound); bound must be positive.
    [[nodiscard]] static quint32 bounded(quint32 bound);
    // count random bytes as lower-case hexadecimal (2 × count characters).
    [[nodiscard]] static QString hexToken(int count);
    // A random (version 4, variant 1) UUID.
    [[nodiscard]] static QUuid uuidV4();
};

} // namespace mirt::platform
