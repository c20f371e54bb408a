#include "ota/ota_artifact_verifier.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace vesko::ota {

namespace {

constexpr qint64 kHashChunkBytes = 1 << 20;
constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;
constexpr int kSha256Bytes = 32;

[[noreturn]] void failVerification(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QByteArray strictBase64(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.trimmed().isEmpty()) {
        return {};
    }
    return *decoded;
}

bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) {
        failVerification(QStringLiteral("update signing key is not a valid Ed25519 key"));
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        failVerification(QStringLiteral("update signature check could not start"));
    }
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

bool isDecimal(const QByteArray& text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLowerHexDigest(const QByteArray& text)
{
    return text.size() == 2 * kSha256Bytes && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// What the verifier needs of a release statement: its bytes as signed, the signature, and the
// package it names.
struct ReleaseStatement {
    QByteArray bytes;
    QByteArray signature;
    qint64 size = 0;
    QByteArray digest; // raw
};

bool isStatementForm(const QString& signature)
{
    return signature.startsWith(QString::fromLatin1(OtaArtifactVerifier::kStatementHeader) +
                                QLatin1Char('\n'));
}

ReleaseStatement parseStatement(const QString& text)
{
    const QByteArray all = text.toUtf8();
    const qsizetype end = all.lastIndexOf('\n') + 1;
    ReleaseStatement statement;
    statement.bytes = all.left(end);
    const auto fail = [] {
        failVerification(QStringLiteral("update release statement is malformed"));
    };
    const QList<QByteArray> lines = statement.bytes.chopped(1).split('\n');
    static const char* const kKeys[] = {"version=", "build=", "platform=", "size=", "sha256="};
    if (lines.size() != 6) {
        fail();
    }
    QList<QByteArray> values;
    for (int i = 0; i < 5; ++i) {
        const QByteArray& line = lines[i + 1];
        if (!line.startsWith(kKeys[i]) || line.contains('\r')) {
            fail();
        }
        values.append(line.mid(qsizetype(qstrlen(kKeys[i]))));
    }
    const bool build =
        isDecimal(values[1]) || (values[1].startsWith('-') && isDecimal(values[1].mid(1)));
    if (values[0].isEmpty() || !build || values[2].isEmpty() || !isDecimal(values[3]) ||
        !isLowerHexDigest(values[4])) {
        fail();
    }
    statement.size = values[3].toLongLong();
    statement.digest = QByteArray::fromHex(values[4]);
    statement.signature = strictBase64(QString::fromUtf8(all.mid(end)));
    return statement;
}

} // namespace

OtaArtifactVerifier::OtaArtifactVerifier(QByteArray publicKey)
    : OtaArtifactVerifier(QList<QByteArray>{std::move(publicKey)})
{
}

OtaArtifactVerifier::OtaArtifactVerifier(QList<QByteArray> publicKeys)
{
    for (QByteArray& key : publicKeys) {
        if (!key.isEmpty()) {
            m_publicKeys.append(std::move(key));
        }
    }
}

OtaArtifactVerifier OtaArtifactVerifier::withBuildKey()
{
    return OtaArtifactVerifier(QByteArray::fromBase64(QByteArrayLiteral(VESKO_UPDATE_SIGNING_PUBLIC_KEY)));
}

bool OtaArtifactVerifier::readsTestKey()
{
#ifdef VESKO_UPDATE_TEST_KEY_FROM_ENVIRONMENT
    return true;
#else
    return false;
#endif
}

OtaArtifactVerifier OtaArtifactVerifier::trusted()
{
    QList<QByteArray> keys{
        QByteArray::fromBase64(QByteArrayLiteral(VESKO_UPDATE_SIGNING_PUBLIC_KEY))};
    if (readsTestKey()) {
        // Only a key of the right form is added; anything else adds no trust.
        const auto testKey = QByteArray::fromBase64Encoding(
            qgetenv(kTestKeyVariable).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (testKey && testKey.decoded.size() == kEd25519KeyBytes) {
            keys.append(testKey.decoded);
        }
    }
    return OtaArtifactVerifier(std::move(keys));
}

QByteArray OtaArtifactVerifier::fileSha256(const QString& filePath)
{
    QFile file(filePath);
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly)) {
        failVerification(QStringLiteral("update package not found: ") + filePath);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunkBytes);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
            failVerification(QStringLiteral("update package could not be read: ") + filePath);
        }
        hash.addData(chunk);
    }
    return hash.result();
}

void OtaArtifactVerifier::verify(const QString& filePath, const QString& sha256Hex,
                                 const QString& signature) const
{
    if (m_publicKeys.isEmpty()) {
        failVerification(QStringLiteral("update signing key is not configured"));
    }
    for (const QByteArray& key : m_publicKeys) {
        if (key.size() != kEd25519KeyBytes) {
            failVerification(QStringLiteral("update signing key is not a valid Ed25519 key"));
        }
    }
    const QString hexText = sha256Hex.trimmed();
    const QByteArray expected = QByteArray::fromHex(hexText.toLatin1());
    const bool hexOnly = std::all_of(hexText.begin(), hexText.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    if (!hexOnly || hexText.size() != 2 * kSha256Bytes || expected.size() != kSha256Bytes) {
        failVerification(QStringLiteral("update digest is not a SHA-256 hex digest"));
    }
    // What is signed: the raw digest, or the statement that names the package.
    QByteArray message = expected;
    QByteArray signatureBytes;
    if (isStatementForm(signature)) {
        const ReleaseStatement statement = parseStatement(signature);
        if (statement.digest != expected) {
            failVerification(QStringLiteral("update release statement names another digest"));
        }
        if (QFileInfo(filePath).isFile() && QFileInfo(filePath).size() != statement.size) {
            failVerification(
                QStringLiteral("update package size differs from its release statement: ") +
                filePath);
        }
        message = statement.bytes;
        signatureBytes = statement.signature;
    } else {
        signatureBytes = strictBase64(signature);
    }
    if (signatureBytes.size() != kEd25519SignatureBytes) {
        failVerification(QStringLiteral("update signature is not valid Base64 of an Ed25519 signature"));
    }
    if (fileSha256(filePath) != expected) {
        failVerification(QStringLiteral("update package digest mismatch: ") + filePath);
    }
    const bool signedByTrustedKey =
        std::any_of(m_publicKeys.begin(), m_publicKeys.end(), [&](const QByteArray& key) {
            return ed25519Verify(key, message, signatureBytes);
        });
    if (!signedByTrustedKey) {
        failVerification(QStringLiteral("update package signature is invalid"));
    }
}

} // namespace vesko::ota
