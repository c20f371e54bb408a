#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vesko::ota {

// Checks a downloaded update package before anything opens it: the file's SHA-256 must equal
// the manifest's hex digest (any letter case), and the signature must be a valid Ed25519
// signature under one of the trusted public keys. Two forms of signature are taken:
// - the digest form: Base64 of a signature of the 32 raw digest bytes;
// - the release form: a release statement followed by the Base64 signature of the statement's
//   bytes. The statement names version, build, platform, size and digest of one package, so
//   a manifest cannot pass an older signed package off as a newer one; the statement's digest
//   must be the one given and the file must have its size and digest.
// Every failure throws std::runtime_error whose text names the step that failed.
class OtaArtifactVerifier final {
public:
    // The release statement: these six lines, each ended by a line feed, in UTF-8:
    //   <kStatementHeader>
    //   version=<version text>
    //   build=<build number, decimal>
    //   platform=<platform name>
    //   size=<size in bytes, decimal>
    //   sha256=<digest, 64 lower-case hex digits>
    // The checker of the release decides which version, build and platform it accepts; the
    // core checks the signature and that the file is the package the statement names.
    static constexpr const char* kStatementHeader = "mirt-note-update-statement-v1";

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

    // `signature`: either form above.
    void verify(const QString& filePath, const QString& sha256Hex, const QString& signature) const;

    // The file's SHA-256, read in chunks; throws when it cannot be read.
    [[nodiscard]] static QByteArray fileSha256(const QString& filePath);

private:
    QList<QByteArray> m_publicKeys;
};

} // namespace vesko::ota
