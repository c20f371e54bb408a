// The release statement against a changed manifest: the application builds the statement from
// the manifest it was given and the core's verifier checks it with a key made for the run.

#include "ota/ota_artifact_verifier.h"
#include "update/latest_release.h"
#include "update/release_statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>

using namespace mirt::update;
using vesko::ota::OtaArtifactVerifier;

namespace {

constexpr auto kX86 = OtaArtifactResolver::Processor::x86_64;
// 16 bytes with the newline. The size and digest in the refusal test are computed from it.
const QByteArray kSignedPackage("the new program\n");

// The release step's key for this run.
class SigningKey final {
public:
    SigningKey()
    {
        // EVP_PKEY_keygen() allocates the key behind this pointer, and m_key takes it over right
        // after, so it is freed with the object.
        EVP_PKEY* raw = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &raw);
        m_key.reset(raw);
        // Goes in as the size of the buffer. A raw Ed25519 public key has 32 bytes, the form
        // handed to the verifier.
        size_t length = 32;
        m_public.resize(32);
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char*>(m_public.data()),
                                    &length);
    }
    [[nodiscard]] const QByteArray& publicKey() const { return m_public; }
    // Returns the signature in Base64, the form in which the manifest carries it.
    [[nodiscard]] std::string sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        // The digest argument is null because Ed25519 does its own hashing. For the same reason
        // the message is signed in a single EVP_DigestSign() call and not fed in pieces.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get());
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        return signature.toBase64().toStdString();
    }

private:
    // With a deleter type instead of a function pointer, m_key can start out empty and be filled
    // in the constructor.
    struct Free {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Free> m_key;
    QByteArray m_public;
};

// Writes the signed text out by hand, without calling ReleaseStatement. If the application's field
// order, names or line ends change, the signatures made here stop matching. The digest must be
// lower-case hex, and the last line ends with a newline too.
QByteArray statementOf(const char* version, int build, const char* platform, qint64 size,
                       const QByteArray& hex)
{
    return "mirt-note-update-statement-v1\nversion=" + QByteArray(version) +
           "\nbuild=" + QByteArray::number(build) + "\nplatform=" + platform +
           "\nsize=" + QByteArray::number(size) + "\nsha256=" + hex + "\n";
}

} // namespace

TEST(ReleaseStatementTest, BytesAreTheOnesTheReleaseStepSigns)
{
    const nlohmann::json nested = {
        {"manifest", {{"version", "1.1.0"}, {"build_number", 11}}},
        {"artifact",
         {{"download_url", "https://updates.test/p.deb"},
          {"sha256_hex", " ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"},
          {"sha256_sig_b64", "sig"},
          {"size_bytes", 16},
          {"release_sig_b64", "statement-sig"}}}};
    // The digest above has a leading space and capitals, while the statement expected below has it
    // trimmed and in lower case. Without that, the same digest spelled differently would give
    // other bytes and a signature that does not match.
    const LatestRelease release = LatestRelease::fromJson(nested, kX86);
    EXPECT_EQ(release.artifact->releaseSigB64, std::optional<QString>("statement-sig"));
    EXPECT_EQ(ReleaseStatement::bytes(release, kX86),
              std::optional<QByteArray>(
                  "mirt-note-update-statement-v1\nversion=1.1.0\nbuild=11\n"
                  "platform=linux-x86_64\nsize=16\n"
                  "sha256=abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789\n"));
    EXPECT_EQ(ReleaseStatement::platformName(OtaArtifactResolver::Processor::arm64),
              QStringLiteral("linux-arm64"));
    // Stored for a pending install and read back with its statement signature.
    EXPECT_EQ(LatestRelease::fromJson(nlohmann::json::parse(release.toJson().dump()), kX86),
              release);
}

TEST(ReleaseStatementTest, ChangedManifestsAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mirt-note.deb");
    {
        // The inner block closes the file, so its bytes are on disk before the verifier opens it
        // by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSignedPackage);
    }
    const SigningKey key;
    // The digest signature is made over these raw 32 bytes; the hex form goes into the manifest
    // and the statement.
    const QByteArray digest = QCryptographicHash::hash(kSignedPackage, QCryptographicHash::Sha256);
    const QByteArray hex = digest.toHex();
    const qint64 size = kSignedPackage.size();
    // What the release step publishes for this package as version 1.1.0, build 11.
    const nlohmann::json released = {
        {"version", "1.1.0"},
        {"build_number", 11},
        {"artifact_download_url", "https://updates.test/pkgs/mirt-note.deb"},
        {"artifact_sha256", hex.toStdString()},
        {"artifact_sha256_sig", key.sign(digest)},
        {"artifact_size", size},
        {"artifact_release_sig", key.sign(statementOf("1.1.0", 11, "linux-x86_64", size, hex))},
    };

    struct Case {
        const char* name;
        // Edits a copy of the released manifest. What it leaves alone stays correctly signed, so
        // each case fails for its own reason.
        std::function<void(nlohmann::json&)> change;
        const char* expectedErrorStart; // empty: accepted
    };
    // Comes from the verifier: ReleaseStatement::check() is given no key and cannot judge a
    // signature.
    const char* const badSignature = "update package signature is invalid";
    // Comes from check(), the step that is told the installed version and build.
    const char* const notNewer = "the package is not newer than the installed version";
    const std::vector<Case> cases = {
        {"as released", [](nlohmann::json&) {}, ""},
        {"an older package's statement under a newer version",
         [&](nlohmann::json& m) {
             // This signature is genuine, but for 0.9.0 build 9. The statement is rebuilt from the
             // manifest, which still says 1.1.0 build 11, so the bytes differ.
             m["artifact_release_sig"] =
                 key.sign(statementOf("0.9.0", 9, "linux-x86_64", size, hex));
         },
         badSignature},
        {"changed build", [](nlohmann::json& m) { m["build_number"] = 12; }, badSignature},
        {"changed version", [](nlohmann::json& m) { m["version"] = "1.2.0"; }, badSignature},
        {"another platform's statement",
         [&](nlohmann::json& m) {
             m["artifact_release_sig"] =
                 key.sign(statementOf("1.1.0", 11, "linux-arm64", size, hex));
         },
         badSignature},
        {"changed size", [&](nlohmann::json& m) { m["artifact_size"] = size + 1; },
         "update package size differs from its release statement"},
        {"statement signed by another key",
         [&](nlohmann::json& m) {
             // The text is right and the signature well formed, but the key is made on the spot
             // and is not the one the verifier holds.
             m["artifact_release_sig"] =
                 SigningKey().sign(statementOf("1.1.0", 11, "linux-x86_64", size, hex));
         },
         badSignature},
        {"statement signature without a size", [](nlohmann::json& m) { m.erase("artifact_size"); },
         "the release statement cannot be built from the manifest"},
        {"signed statement of an older release",
         [&](nlohmann::json& m) {
             // Manifest and statement agree here and the signature is good, so no signature check
             // could refuse it; the comparison with the installed 1.0.0 build 10 has to.
             m["version"] = "0.9.0";
             m["build_number"] = 9;
             m["artifact_release_sig"] =
                 key.sign(statementOf("0.9.0", 9, "linux-x86_64", size, hex));
         },
         notNewer},
        {"signed statement of the installed release",
         [&](nlohmann::json& m) {
             // The same version and the same build are not newer, so reinstalling the current
             // release is refused as well.
             m["version"] = "1.0.0";
             m["build_number"] = 10;
             m["artifact_release_sig"] =
                 key.sign(statementOf("1.0.0", 10, "linux-x86_64", size, hex));
         },
         notNewer},
        // The digest signature holds for the package under any version its manifest names.
        {"digest signature only, newer", [](nlohmann::json& m) { m.erase("artifact_release_sig"); },
         "the release has no signed release statement"},
        {"blank statement signature", [](nlohmann::json& m) { m["artifact_release_sig"] = " "; },
         "the release has no signed release statement"},
        {"digest signature only, the installed version",
         [](nlohmann::json& m) {
             // The statement signature is missing as in the two cases before, yet the expected
             // message is about the version: that comparison comes first.
             m.erase("artifact_release_sig");
             m["version"] = "1.0.0";
             m["build_number"] = 10;
         },
         notNewer},
        {"digest signature only, older",
         [](nlohmann::json& m) {
             m.erase("artifact_release_sig");
             m["version"] = "0.9.0";
             m["build_number"] = 9;
         },
         notNewer},
    };
    const OtaArtifactVerifier verifier(key.publicKey());
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no change carries over to the next.
        nlohmann::json manifest = released;
        c.change(manifest);
        const LatestRelease release = LatestRelease::fromJson(manifest, kX86);
        const ReleaseStatement::PackageCheck check =
            ReleaseStatement::check(release, kX86, QStringLiteral("1.0.0"), QStringLiteral("10"));
        // A refusal ends the case before the package file is read. An empty one means check() has
        // also supplied the signature data for the verifier.
        QString error = check.refusal;
        if (error.isEmpty()) {
            try {
                // verify() reports failure by throwing. It compares the size before the signature:
                // with 17 in the manifest for a 16-byte file the rebuilt statement no longer
                // matches either, but the size message is the one expected.
                verifier.verify(path, release.artifact->sha256Hex.value_or(QString()),
                                check.signature);
            } catch (const std::runtime_error& failure) {
                error = QString::fromUtf8(failure.what());
            }
        }
        if (*c.expectedErrorStart == '\0') {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        } else {
            // Only the start is compared, so a message may go on with details.
            EXPECT_TRUE(error.startsWith(QLatin1String(c.expectedErrorStart)))
                << c.name << ": " << error.toStdString();
        }
    }
}
