/*
 * Runs the update-package verifier against real files in temporary directories, using Ed25519 keys
 * generated during the run. A test signs either the package's SHA-256 digest or a release
 * statement, then passes path, hex digest and signature through a helper that turns a thrown
 * refusal into plain text. Empty text means accepted, and otherwise the wording shows which check
 * refused. The tables change one input at a time from a good row, so a wrong message points at one
 * check. The last test also changes a process-wide environment variable and clears it on the way
 * out.
 */
#include "ota/ota_artifact_verifier.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>

using vesko::ota::OtaArtifactVerifier;

namespace {

// A key pair made for the test run; no private key lives in the repository.
struct TestKeys {
    // Raw 32-byte key, the form the verifier's constructor takes; the environment variable takes
    // the same bytes in Base64.
    QByteArray publicKey;
    // Copies of TestKeys share one OpenSSL key, and the last copy frees it.
    std::shared_ptr<EVP_PKEY> privateKey;

    static TestKeys make()
    {
        EVP_PKEY* raw = nullptr;
        // The context is needed only for generation and is freed on return; the generated key is
        // owned separately and outlives it.
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one. A failure is recorded, but execution goes on.
        EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
        EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1);
        // Takes ownership of the raw pointer at once, with EVP_PKEY_free as the deleter; the
        // public half is filled in below.
        TestKeys keys{{}, std::shared_ptr<EVP_PKEY>(raw, &EVP_PKEY_free)};
        // OpenSSL reads this as the buffer's capacity and overwrites it with the bytes written, so
        // it must match the resize on the next line.
        size_t length = 32;
        keys.publicKey.resize(32);
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                                    &length);
        return keys;
    }

    // Signs the bytes exactly as given, so the caller decides whether they are a digest or a
    // statement. The 64-byte signature becomes 88 Base64 characters, padding included.
    [[nodiscard]] QString signBase64(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
        // The digest type stays null because Ed25519 does its own hashing; OpenSSL rejects a
        // separate digest here and offers only the one-shot EVP_DigestSign for this key type.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, privateKey.get());
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        return QString::fromLatin1(signature.toBase64());
    }
};

// Only std::runtime_error and types derived from it become text; any other exception leaves the
// helper and fails the test.
QString verifyError(const OtaArtifactVerifier& verifier, const QString& path, const QString& hex,
                    const QString& signature)
{
    try {
        verifier.verify(path, hex, signature);
        return {};
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

TEST(OtaArtifactVerifierTest, ChecksDigestThenSignature)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mirt-note.AppImage");
    // The explicit length counts the 12 visible characters and the newline, leaving out the
    // terminating zero.
    const QByteArray content("package body\n", 13);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const TestKeys keys = TestKeys::make();
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.toHex());
    // The signature covers the 32 raw digest bytes, not their hex text and not the package itself.
    const QString goodSignature = keys.signBase64(digest);
    const QByteArray otherDigest = QCryptographicHash::hash("other", QCryptographicHash::Sha256);

    const QString flipped = dir.filePath("flipped.bin");
    {
        QFile file(flipped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray changed = content;
        // Turns the 'k' of "package" (0x6B) into 'j' (0x6A). The length stays at 13, so only the
        // digest can reveal the change, and content keeps its bytes because changed is a copy.
        changed[3] = static_cast<char>(changed[3] ^ 0x01);
        file.write(changed);
    }

    struct Case {
        const char* name;
        QByteArray key;
        QString path;
        QString hex;
        QString signature;
        QString expectedErrorStart; // empty: passes
    };
    // The broken Base64 row swaps characters 20 and 21 for "*!", so the length stays right and
    // only the alphabet is wrong. Likewise 64 times 'z' has the length of a digest but no hex
    // digits. Upper-case hex must pass here, unlike inside a release statement.
    const Case cases[] = {
        {"good", keys.publicKey, path, hex, goodSignature, {}},
        {"upper-case hex", keys.publicKey, path, hex.toUpper(), goodSignature, {}},
        {"flipped byte", keys.publicKey, flipped, hex, goodSignature,
         "update package digest mismatch"},
        {"signature over another digest", keys.publicKey, path, hex,
         keys.signBase64(otherDigest), "update package signature is invalid"},
        {"broken Base64", keys.publicKey, path, hex, goodSignature.left(20) + "*!" +
                                                         goodSignature.mid(22),
         "update signature is not valid Base64"},
        {"missing file", keys.publicKey, dir.filePath("gone.bin"), hex, goodSignature,
         "update package not found"},
        {"no key", {}, path, hex, goodSignature, "update signing key is not configured"},
        {"digest not hex", keys.publicKey, path, QString(64, u'z'), goodSignature,
         "update digest is not a SHA-256 hex digest"},
        {"another key", TestKeys::make().publicKey, path, hex, goodSignature,
         "update package signature is invalid"},
    };
    for (const Case& c : cases) {
        const QString error = verifyError(OtaArtifactVerifier(c.key), c.path, c.hex, c.signature);
        if (c.expectedErrorStart.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        } else {
            // Only the start is compared, which leaves the verifier free to add details after the
            // fixed text.
            EXPECT_TRUE(error.startsWith(c.expectedErrorStart))
                << c.name << ": " << error.toStdString();
        }
    }
}

// The release form: a statement naming version, build, platform, size and digest, then the
// signature of the statement's bytes.
TEST(OtaArtifactVerifierTest, ReleaseStatementNamesThePackage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mirt-note.deb");
    const QByteArray content("package body\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const TestKeys keys = TestKeys::make();
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.toHex());
    // The signature covers these exact bytes, so line order and the final newline matter. For the
    // good package the lines after the header are version=2.0.0, build=20, platform=linux-x86_64,
    // size=13 and the lower-case digest.
    const auto statement = [&](const QByteArray& size, const QString& sha256,
                               const QByteArray& version = "2.0.0") {
        return QByteArray(OtaArtifactVerifier::kStatementHeader) + "\nversion=" + version +
               "\nbuild=20\nplatform=linux-x86_64\nsize=" + size + "\nsha256=" + sha256.toLatin1() +
               "\n";
    };
    const QByteArray good = statement(QByteArray::number(content.size()), hex);
    // The statement already ends in a newline, so the Base64 signature becomes the last line of
    // one string, passed where a bare signature would go.
    const auto form = [](const QByteArray& bytes, const QString& signature) {
        return QString::fromUtf8(bytes) + signature;
    };
    // This statement and the next are signed with the right key, so the signature holds and the
    // refusal has to come from comparing the contents: 999 against 13 bytes, or 64 zeros against
    // the real digest.
    const QByteArray otherSize = statement("999", hex);
    const QByteArray otherDigest = statement(QByteArray::number(content.size()), QString(64, u'0'));

    struct Case {
        const char* name;
        QString signature;
        QString expectedErrorStart; // empty: passes
    };
    // The two malformed rows carry a signature made over the good statement, which would not fit
    // either text. They still expect the malformed message, so the statement's form has to be
    // checked before its signature.
    const Case cases[] = {
        {"signed statement", form(good, keys.signBase64(good)), {}},
        {"statement changed after signing",
         form(statement(QByteArray::number(content.size()), hex, "2.0.1"), keys.signBase64(good)),
         "update package signature is invalid"},
        {"statement signed by another key", form(good, TestKeys::make().signBase64(good)),
         "update package signature is invalid"},
        {"digest signature in the release form", form(good, keys.signBase64(digest)),
         "update package signature is invalid"},
        {"statement of another size", form(otherSize, keys.signBase64(otherSize)),
         "update package size differs from its release statement"},
        {"statement of another digest", form(otherDigest, keys.signBase64(otherDigest)),
         "update release statement names another digest"},
        {"statement missing a line",
         form(QByteArray(OtaArtifactVerifier::kStatementHeader) + "\nversion=2.0.0\n",
              keys.signBase64(good)),
         "update release statement is malformed"},
        {"upper-case digest in the statement",
         form(statement(QByteArray::number(content.size()), hex.toUpper()), keys.signBase64(good)),
         "update release statement is malformed"},
    };
    for (const Case& c : cases) {
        const QString error =
            verifyError(OtaArtifactVerifier(keys.publicKey), path, hex, c.signature);
        if (c.expectedErrorStart.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(error.startsWith(c.expectedErrorStart))
                << c.name << ": " << error.toStdString();
        }
    }
}

// The file "x" is never created, yet the expected message is about the key, so a missing key must
// be reported before a missing package. The digest and signature have their usual lengths of 64
// and 88 characters.
TEST(OtaArtifactVerifierTest, BuildWithoutKeyRefusesEveryPackage)
{
    QTemporaryDir dir;
    const QString error = verifyError(OtaArtifactVerifier::withBuildKey(), dir.filePath("x"),
                                      QString(64, u'0'), QString(88, u'A'));
    EXPECT_EQ(error, QStringLiteral("update signing key is not configured"));
}

TEST(OtaArtifactVerifierTest, AnyTrustedKeyMaySign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pkg.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("signed by the second key");
    }
    const TestKeys first = TestKeys::make();
    const TestKeys second = TestKeys::make();
    // fileSha256 returns raw bytes, which are signed as they are and turned into hex only for the
    // verifier's argument.
    const QByteArray digest = OtaArtifactVerifier::fileSha256(path);
    const QString hex = QString::fromLatin1(digest.toHex());
    const OtaArtifactVerifier both(QList<QByteArray>{first.publicKey, second.publicKey});
    // The first key cannot match this signature, so the verifier has to go on to the next key
    // instead of stopping at the first failure.
    EXPECT_EQ(verifyError(both, path, hex, second.signBase64(digest)), QString());
    // The counter-check: with the second key gone the same signature is refused, so the pass above
    // was owed to that key.
    EXPECT_EQ(verifyError(OtaArtifactVerifier(first.publicKey), path, hex,
                          second.signBase64(digest)),
              QStringLiteral("update package signature is invalid"));
}

// A development build (the one the smoke suite runs) also trusts a key from the environment; a
// malformed one adds no trust, and a changed byte is refused whatever the key.
TEST(OtaArtifactVerifierTest, TestKeyFromTheEnvironmentOnlyInDevelopmentBuilds)
{
    QTemporaryDir dir;
    const QByteArray content("package from a local feed");
    const QString path = dir.filePath("pkg.bin");
    const QString changed = dir.filePath("changed.bin");
    // The changed copy differs only in its first letter, 'P' for 'p', so both files have the same
    // size.
    for (const auto& [file, bytes] :
         {std::pair{path, content}, std::pair{changed, QByteArray(content).replace(0, 1, "P")}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const TestKeys keys = TestKeys::make();
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.toHex());
    const QString signature = keys.signBase64(digest);
    // Set up before the variable is first touched, so it is cleared even when an ASSERT leaves the
    // test early and later tests in this process see no key.
    const auto restore = qScopeGuard([] { qunsetenv(OtaArtifactVerifier::kTestKeyVariable); });

    // A value inherited from the shell would otherwise break the first expectation.
    qunsetenv(OtaArtifactVerifier::kTestKeyVariable);
    EXPECT_EQ(verifyError(OtaArtifactVerifier::trusted(), path, hex, signature),
              QStringLiteral("update signing key is not configured"));

    // The test relies on trusted() looking at the variable anew on each call, so a value cached
    // from the call above would fail here.
    qputenv(OtaArtifactVerifier::kTestKeyVariable, keys.publicKey.toBase64());
    const QString withKey = verifyError(OtaArtifactVerifier::trusted(), path, hex, signature);
    // Both kinds of build run this test, and the verifier itself says which outcome applies.
    if (OtaArtifactVerifier::readsTestKey()) {
        EXPECT_EQ(withKey, QString());
        EXPECT_TRUE(verifyError(OtaArtifactVerifier::trusted(), changed, hex, signature)
                        .startsWith(QStringLiteral("update package digest mismatch")));
    } else {
        EXPECT_EQ(withKey, QStringLiteral("update signing key is not configured"));
    }

    // Three ways to be malformed: 20 Base64 characters that decode to only 15 bytes, text outside
    // the alphabet, and valid Base64 of 31 bytes, one short of a key. The expected message is the
    // same in both kinds of build, so no branch is needed.
    for (const QByteArray& bad : {keys.publicKey.toBase64().left(20), QByteArray("*not base64*"),
                                 keys.publicKey.left(31).toBase64()}) {
        qputenv(OtaArtifactVerifier::kTestKeyVariable, bad);
        EXPECT_EQ(verifyError(OtaArtifactVerifier::trusted(), path, hex, signature),
                  QStringLiteral("update signing key is not configured"))
            << bad.constData();
    }
}
