// The picture wrapper: round trips to the real core, with and without a width, and a path
// leaving uploads/ refused.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "vesko/wire/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;

class ImgOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("uploads")));
        QFile file(m_root->filePath(QStringLiteral("uploads/p.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
    }

    void resolvesStoredPicture_data()
    {
        QTest::addColumn<bool>("hasWidth");
        QTest::newRow("no width") << false;
        QTest::newRow("width 640") << true;
    }

    void resolvesStoredPicture()
    {
        QFETCH(bool, hasWidth);
        const auto width = hasWidth ? std::optional<uint32_t>(640) : std::nullopt;
        const QString path = await(m_lib->api().resolveImagePath(
            m_root->path(), QStringLiteral("vesko://assets/uploads/p.png"), width));
        QCOMPARE(path, m_root->filePath(QStringLiteral("uploads/p.png")));
    }

    void refusesPathLeavingUploads()
    {
        bool raised = false;
        try {
            (void)await(m_lib->api().resolveImagePath(
                m_root->path(), QStringLiteral("vesko://assets/uploads/../x.png"), std::nullopt));
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
    }
};

QTEST_GUILESS_MAIN(ImgOperationsTest)
#include "img_operations_test.moc"
