/*
 * Downloads a package from an HTTP server inside the test program, using the real network client,
 * and checks the reported progress and what is left in the cache directory after a cancel or an
 * error. Each test has its own server, port and temporary directory, set up before its body runs.
 */
#include "platform/network_http_client.h"
#include "task_runner.h"
#include "update/package_downloader.h"

#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mirt;
using namespace mirt::update;
using mirt::testing::runTask;

namespace {

constexpr qint64 kPackageBytes = 4 * 1024 * 1024;

class PackageDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.route("/pkgs/mirt-note.deb",
                       [] { return QHttpServerResponse(QByteArray(kPackageBytes, 'p')); });
        // Without a port argument the system picks a free one; 0 means listening failed. address()
        // is usable only after this.
        m_port = m_server.listen(QHostAddress::LocalHost);
        ASSERT_GT(m_port, 0);
    }
    [[nodiscard]] QUrl address() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/pkgs/mirt-note.deb").arg(m_port));
    }

    QHttpServer m_server;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    platform::NetworkHttpClient m_http;
};

TEST_F(PackageDownloaderTest, ProgressRisesToTheWholePackage)
{
    PackageDownloader downloader(m_http);
    QList<double> fractions;
    const QString path = runTask(downloader.downloadToAppUpdateCache(
        address(), m_dir.filePath("cache"), kPackageBytes,
        [&fractions](qint64 received, qint64 total) {
            // A total that is not known must not be divided by.
            if (total > 0) {
                fractions.append(double(received) / double(total));
            }
        },
        {}));
    EXPECT_EQ(QFileInfo(path).size(), kPackageBytes);
    ASSERT_FALSE(fractions.isEmpty());
    // The last report has to be 4194304 of 4194304, exactly 1.0. The sort check below allows
    // repeated values but no step back.
    EXPECT_DOUBLE_EQ(fractions.constLast(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST_F(PackageDownloaderTest, CancelLeavesNoPartialFile)
{
    PackageDownloader downloader(m_http);
    platform::CancelToken cancel;
    bool cancelled = false;
    try {
        (void)runTask(downloader.downloadToAppUpdateCache(
            address(), m_dir.filePath("cache"), std::nullopt,
            [cancel](qint64 received, qint64) {
                if (received > 0) {
                    // The lambda holds a copy of the token, so copies must share one state for the
                    // download to notice this call.
                    cancel.cancel();
                }
            },
            cancel));
    } catch (const PackageDownloadCancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    // Hidden files are listed too, so a partial file with a leading dot would count. A directory
    // that was never created also gives an empty list.
    EXPECT_TRUE(QDir(m_dir.filePath("cache")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(PackageDownloaderTest, TooLargeForTheManifestSizeFails)
{
    // The manifest promises 1024 bytes while the server sends 4194304.
    PackageDownloader downloader(m_http);
    EXPECT_THROW((void)runTask(downloader.downloadToAppUpdateCache(
                     address(), m_dir.filePath("cache"), 1024, {}, {})),
                 PackageDownloadError);
    EXPECT_TRUE(QDir(m_dir.filePath("cache")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
