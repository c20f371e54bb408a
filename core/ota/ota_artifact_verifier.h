#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vesko::ota {

// Checks a downloaded update package before anything opens it: the file's SHA-256 must equal
// the manifest's hex digest (any letter case), and the Base64 signature must be a valid
// Ed25519 signature of the 32 raw digest bytes under one of the trusted public keys. Every
// failure throws std::runtime_error whose text names the step that failed.
class OtaArtifactVerifier final {
public:
    // The variable a development build also takes a trusted key from (Base64 of the raw 32
    // bytes), so that a smoke test can sign a package with a key it made for the run.
    static constexpr const char* kTestKeyVariable = "VESKO_UPDATE_TEST_PUBLIC_KEY";

    // publicKey: the raw 32-byte Ed25519 key; empty means no key is configured.
    explicit OtaArtifactVerifier(QByteArray publicKey);
    // Any of `publicKeys` may have signed a package; empty keys are left out.
    explicit OtaArtifactVerifier(QList<QByteArray> publicKeys);

    // The verifier with the key this core was built with (none unless the build set one).
    [[nodiscard]] static OtaArtifactVerifier withBuildKey();
    // The build's key and, in a development build only, a well-formed key from
    // kTestKeyVariable. Release builds never read the variable: their trust is fixed at build.
    [[nodiscard]] static OtaArtifactVerifier trusted();
    // Whether this build reads kTestKeyVariable at all.
    [[nodiscard]] static bool readsTestKey();

    void verify(const QString& filePath, const QString& sha256Hex,
                const QString& signatureBase64) const;

    // The file's SHA-256, read in chunks; throws when it cannot be read.
    [[nodiscard]] static QByteArray fileSha256(const QString& filePath);

private:
    QList<QByteArray> m_publicKeys;
};

} // namespace vesko::ota
