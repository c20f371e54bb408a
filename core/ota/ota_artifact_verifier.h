#pragma once

#include <QByteArray>
#include <QString>

namespace vesko::ota {

// Checks a downloaded update package before anything opens it: the file's SHA-256 must equal
// the manifest's hex digest (any letter case), and the Base64 signature must be a valid
// Ed25519 signature of the 32 raw digest bytes under the build's public key. Every failure
// throws std::runtime_error whose text names the step that failed.
class OtaArtifactVerifier final {
public:
    // publicKey: the raw 32-byte Ed25519 key; empty means no key is configured.
    explicit OtaArtifactVerifier(QByteArray publicKey);

    // The verifier with the key this core was built with (none unless the build set one).
    [[nodiscard]] static OtaArtifactVerifier withBuildKey();

    void verify(const QString& filePath, const QString& sha256Hex,
                const QString& signatureBase64) const;

    // The file's SHA-256, read in chunks; throws when it cannot be read.
    [[nodiscard]] static QByteArray fileSha256(const QString& filePath);

private:
    QByteArray m_publicKey;
};

} // namespace vesko::ota
