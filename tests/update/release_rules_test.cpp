/*
 * Checks the rules that decide whether an update is offered, what is fetched and what the user
 * reads, mostly with tables of inputs and expected results. The subjects are version order, the
 * rollout draw, reading and storing manifests, the package for a processor, store addresses, the
 * language of the notes and file names in the cache. Nearly everything is computed from values
 * alone; the rollout test also keeps a file, in a temporary directory.
 */
#include "update/latest_release.h"
#include "update/package_downloader.h"
#include "update/release_notes_resolver.h"
#include "update/release_version.h"
#include "update/rollout_gate.h"
#include "update/update_launch_targets.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::update;
using Processor = OtaArtifactResolver::Processor;

namespace {

// Without a percentage the field keeps the value of a fresh manifest, which has to let everyone
// in.
LatestRelease releaseWithRollout(std::optional<qint64> percent)
{
    LatestRelease release;
    release.manifest.version = QStringLiteral("2.0.0");
    release.manifest.buildNumber = 20;
    if (percent) {
        release.manifest.rolloutPercent = *percent;
    }
    return release;
}

QString readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so a comparison with expected content
    // fails instead of the test breaking off.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(ReleaseRulesTest, VersionsCompareNumericallyThenByBuild)
{
    // Versions are compared first and build numbers settle a tie, as with 1.2.3 build 45 against
    // 1.2.3 build 46.
    struct Case {
        const char* installedBuild;
        const char* installedVersion;
        qint64 releaseBuild;
        const char* releaseVersion;
        bool newer;
    };
    // Parts compare as numbers: 1.2.10 is above 1.2.9 because 10 > 9, though text order says
    // otherwise. A missing part counts as 0, so 1.2 equals 1.2.0. Suffixes after + or - do not
    // count, so 1.2.3-beta.1 and 1.2.3 with the same build 9 are equal. An installed build that is
    // no number, "x", loses to build 1.
    const Case cases[] = {
        {"1", "1.2.9", 1, "1.2.10", true},   {"1", "1.2.10", 1, "1.2.9", false},
        {"5", "1.2", 5, "1.2.0", false},     {"45", "1.2.3+45", 46, "1.2.3", true},
        {"46", "1.2.3", 46, "1.2.3+46", false}, {"x", "1.2.3", 1, "1.2.3", true},
        {"9", "1.2.3-beta.1", 9, "1.2.3", false}, {"9", " 2.0.0 ", 1, "1.9.9", false},
        {"1", "1.2.3", 1, "1.3.0-rc", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRemoteBuildNewer(c.installedBuild, c.installedVersion, c.releaseBuild,
                                     c.releaseVersion),
                  c.newer)
            << c.installedVersion << " vs " << c.releaseVersion;
    }
}

TEST(ReleaseRulesTest, RolloutClampsAndKeepsItsDrawPerVersion)
{
    QTemporaryDir dir;
    const QString drawFile = dir.filePath(RolloutGate::kDrawFileName);
    int draws = 0;
    // A fixed draw makes every outcome predictable, and the counter shows when the gate draws anew
    // instead of reading its file.
    const RolloutGate gate(dir.path(), [&draws] {
        ++draws;
        return 2;
    });

    // Missing percentage: everyone, and the draw file is never touched.
    EXPECT_TRUE(gate.isRolloutHit("1.0.0", releaseWithRollout(std::nullopt)));
    // 150 is limited to 100, which lets everyone in without a draw, just like a missing
    // percentage.
    EXPECT_TRUE(gate.isRolloutHit("1.0.0", releaseWithRollout(150)));
    EXPECT_FALSE(QFile::exists(drawFile));
    EXPECT_EQ(draws, 0);

    // 0 counts as 1 %: a draw of 2 misses, and is written for this version.
    EXPECT_FALSE(gate.isRolloutHit("1.0.0", releaseWithRollout(0)));
    // The file holds the installed version on the first line and the draw on the second.
    EXPECT_EQ(readFile(drawFile), QStringLiteral("1.0.0\n2"));
    // The stored 2 is used again and hits, since a draw equal to the percentage is inside. Raising
    // the percentage thus lets in an installation that missed before, without a new draw.
    EXPECT_TRUE(gate.isRolloutHit("1.0.0", releaseWithRollout(2)));
    EXPECT_EQ(draws, 1);

    // A draw of another installed version, or a damaged one, is replaced.
    for (const char* content : {"0.9.0\n1", "1.0.0\n101", "garbage"}) {
        QFile file(drawFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // "0.9.0\n1" would hit at 1 % if its draw were accepted, so the miss proves that a new 2
        // was drawn. 101 is out of range for a draw.
        EXPECT_FALSE(gate.isRolloutHit("1.0.0", releaseWithRollout(1))) << content;
        EXPECT_EQ(readFile(drawFile), QStringLiteral("1.0.0\n2")) << content;
    }
    // One draw from the first part and one for each of the three replaced files.
    EXPECT_EQ(draws, 4);
}

TEST(ReleaseRulesTest, ReadsBothManifestFormsAndStoresTheNestedOne)
{
    const auto flat = nlohmann::json::parse(R"({
        "version": "1.4.0", "build_number": 40.9, "release_notes": "Fixes",
        "release_notes_i18n": {"zh": "修复"}, "mandatory": true,
        "artifact_x64_download_url": " https://h.test/x64.deb ",
        "artifact_intel_download_url": "https://h.test/intel.deb",
        "artifact_intel_sha256": "ab", "artifact_intel_sha256_sig": " ",
        "artifact_intel_size": 12.7 })");
    const LatestRelease fromFlat = LatestRelease::fromJson(flat, Processor::x86_64);
    // Fractions are cut off, not rounded: 40.9 gives 40 here, and the size 12.7 gives 12 below.
    EXPECT_EQ(fromFlat.manifest.buildNumber, 40);
    EXPECT_TRUE(fromFlat.manifest.mandatory);
    // The key is absent from the document, and an absent percentage reads as 100.
    EXPECT_EQ(fromFlat.manifest.rolloutPercent, 100);
    EXPECT_EQ(fromFlat.manifest.packageId, QString(LatestReleaseManifest::kDefaultPackageId));
    ASSERT_TRUE(fromFlat.artifact);
    // Both x86_64 keys are present and the intel one wins over x64, even though x64 comes first in
    // the text.
    EXPECT_EQ(fromFlat.artifact->downloadUrl, QStringLiteral("https://h.test/intel.deb"));
    EXPECT_EQ(fromFlat.artifact->sizeBytes, 12);
    EXPECT_FALSE(fromFlat.artifact->sha256SigB64); // blank counts as absent
    // A digest is present, but without its signature that is not enough.
    EXPECT_FALSE(fromFlat.hasSideloadCryptoMetadata());

    // Stored form: ten manifest keys in order with nulls, then the artifact; reads back equal.
    const nlohmann::ordered_json stored = fromFlat.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored["manifest"].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "build_number", "package_id",
                                              "release_date", "release_notes",
                                              "release_notes_i18n", "mandatory",
                                              "rollout_percent", "app_store_url",
                                              "app_store_id"}));
    // A value that is not known is written as null, not left out, so the stored form has the same
    // keys each time.
    EXPECT_TRUE(stored["manifest"]["release_date"].is_null());
    // Going through dump() and parse() checks the text that would be stored, not just the object
    // in memory.
    EXPECT_EQ(LatestRelease::fromJson(nlohmann::json::parse(stored.dump())), fromFlat);

    // Nested form; an "artifact" that is not an object means none.
    const auto nested = nlohmann::json::parse(
        R"({"manifest": {"version": "2.0.0", "build_number": 1}, "artifact": "x"})");
    EXPECT_FALSE(LatestRelease::fromJson(nested).artifact);

    // Wrong types refuse the whole document.
    for (const char* bad : {R"({"version": 2, "build_number": 1})",
                            R"({"version": "2", "build_number": "1"})",
                            R"({"version": "2", "build_number": 1, "release_notes_i18n": {"en": 1}})",
                            R"({"manifest": {"version": "2", "build_number": 1}, "artifact": {}})",
                            R"([1, 2])"}) {
        // An empty artifact object is refused, while the string "x" above merely meant no
        // artifact: once it is an object, its content has to be usable.
        EXPECT_THROW((void)LatestRelease::fromJson(nlohmann::json::parse(bad)),
                     std::invalid_argument)
            << bad;
    }
}

TEST(ReleaseRulesTest, PicksOnlyAPackageForThisProcessor)
{
    struct Case {
        const char* json;
        Processor processor;
        const char* expectedUrl; // nullptr: none
    };
    // On x86_64 the general key is taken, then intel, then x64. An address for the other processor
    // is not used even when it is the sole one, and a blank address counts as none.
    const Case cases[] = {
        {R"({"artifact_download_url": "https://h/any", "artifact_arm64_download_url": "https://h/arm"})",
         Processor::x86_64, "https://h/any"},
        {R"({"artifact_intel_download_url": "https://h/intel", "artifact_x64_download_url": "https://h/x64"})",
         Processor::x86_64, "https://h/intel"},
        {R"({"artifact_x64_download_url": "https://h/x64"})", Processor::x86_64, "https://h/x64"},
        {R"({"artifact_arm64_download_url": "https://h/arm"})", Processor::x86_64, nullptr},
        {R"({"artifact_arm64_download_url": "https://h/arm", "artifact_x64_download_url": "https://h/x64"})",
         Processor::arm64, "https://h/arm"},
        {R"({"artifact_x64_download_url": "https://h/x64"})", Processor::arm64, nullptr},
        {R"({"artifact_download_url": "  "})", Processor::x86_64, nullptr},
    };
    for (const Case& c : cases) {
        const auto artifact = OtaArtifactResolver::resolve(nlohmann::json::parse(c.json), c.processor);
        if (c.expectedUrl == nullptr) {
            EXPECT_FALSE(artifact) << c.json;
        } else {
            // ASSERT leaves the test here, because the next line would read an empty optional.
            ASSERT_TRUE(artifact) << c.json;
            EXPECT_EQ(artifact->downloadUrl, QString::fromLatin1(c.expectedUrl)) << c.json;
        }
    }
}

TEST(ReleaseRulesTest, StoreAddressesAndDistribution)
{
    const UpdateLaunchTargets targets(QStringLiteral("store.test"), QString());
    struct Case {
        std::optional<QString> appStoreUrl;
        const char* expected; // nullptr: none
    };
    // A full address is taken as it stands if it is https; the same address with http is refused.
    const Case cases[] = {
        {QStringLiteral("123456"), "https://store.test/app/id123456"},
        {QStringLiteral("https://store.test/app/mirt"), "https://store.test/app/mirt"},
        {QStringLiteral("http://store.test/app/mirt"), nullptr},
        {QStringLiteral("  "), nullptr},
        {QStringLiteral("not an address"), nullptr},
        {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        LatestRelease release;
        release.manifest.appStoreUrl = c.appStoreUrl;
        const auto address = targets.resolveStoreHttpsUri(release);
        if (c.expected == nullptr) {
            EXPECT_FALSE(address) << c.appStoreUrl.value_or("<none>").toStdString();
        } else {
            ASSERT_TRUE(address);
            EXPECT_EQ(address->toString(), QString::fromLatin1(c.expected));
        }
    }
    LatestRelease none;
    // With no store address in the manifest, the fixed one is the fallback.
    EXPECT_EQ(UpdateLaunchTargets(QString(), QStringLiteral("https://store.test/own"))
                  .resolveStoreHttpsUri(none),
              QUrl(QStringLiteral("https://store.test/own")));

    // The first argument decides when it is filled: "direct" wins over a store named in the
    // second. It is compared without regard to case or outer spaces, as " MAS " shows; when it is
    // empty, the second argument decides.
    EXPECT_FALSE(UpdateLaunchTargets::inferStoreDistribution("direct", "some-store"));
    EXPECT_TRUE(UpdateLaunchTargets::inferStoreDistribution(" MAS ", ""));
    EXPECT_FALSE(UpdateLaunchTargets::inferStoreDistribution("", ""));
    EXPECT_TRUE(UpdateLaunchTargets::inferStoreDistribution("", "Some_Store"));
}

TEST(ReleaseRulesTest, NotesFollowTheInterfaceLanguage)
{
    const QMap<QString, QString> both{{"zh", "中文说明"}, {"en", "English notes"}};
    const QMap<QString, QString> zhOnly{{"zh", "中文说明"}};
    const QMap<QString, QString> blankZh{{"zh", "  "}, {"en", "English notes"}};
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const QLocale en(QLocale::English);
    EXPECT_EQ(ReleaseNotesResolver::resolve(zh, "plain", both), QStringLiteral("中文说明"));
    // Notes in a language the user did not choose are passed over in favour of the plain text.
    EXPECT_EQ(ReleaseNotesResolver::resolve(en, "plain", zhOnly), QStringLiteral("plain"));
    // A blank entry counts as missing, and English is tried before the plain text.
    EXPECT_EQ(ReleaseNotesResolver::resolve(zh, "plain", blankZh), QStringLiteral("English notes"));
    EXPECT_EQ(ReleaseNotesResolver::resolve(zh, "plain", std::nullopt), QStringLiteral("plain"));
}

TEST(ReleaseRulesTest, PackageFileNamesStayInsideTheCache)
{
    struct Case {
        const char* url;
        const char* name;
    };
    // The name is taken after percent-decoding, so "..%2F..%2Fx" is read as "../../x" and each
    // slash becomes an underscore. A name that is empty or just ".." is replaced by update.bin. In
    // the last row the space and the é, two encoded bytes but one character, each give one
    // underscore, and the query is dropped.
    const Case cases[] = {
        {"https://h/pkgs/mirt-note_1.1_amd64.deb", "mirt-note_1.1_amd64.deb"},
        {"https://h/..%2F..%2Fx", ".._.._x"},
        {"https://h/a/..", "update.bin"},
        {"https://h/", "update.bin"},
        {"https://h/%2E%2E", "update.bin"},
        {"https://h/a%20b%C3%A9.AppImage?x=1", "a_b_.AppImage"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageDownloader::safeFileName(QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.name))
            << c.url;
    }
    // 204 characters, over the limit. The cut must come out of the middle or the stem, because the
    // file ending has to survive.
    const QString longName = QString(200, u'a') + QStringLiteral(".deb");
    const QString cut = PackageDownloader::safeFileName(QUrl("https://h/" + longName));
    EXPECT_EQ(cut.size(), PackageDownloader::kMaxFileNameLength);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".deb")));
}
