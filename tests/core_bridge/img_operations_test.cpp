// The picture wrappers (module img): their argument bytes (absent width, fixed thumbnail
// widths and resize bounds) and round trips to the real core.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/img_wire_arguments.h"
#include "vesko/wire/errors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using vesko::wire::Writer;

namespace {

// Spaces in the text group the expected bytes by argument; they are stripped before decoding.
QByteArray imgHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Runs the encoder on a fresh Writer, so the result holds what that one call wrote and can be
// compared whole.
template <class Encode> QByteArray imgBytesOf(Encode encode)
{
    Writer w;
    encode(w);
    return w.toByteArray();
}

const QString kDigest =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

} // namespace

class ImgOperationsTest : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and shared by the later slots, as is the picture under m_root.
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

    QString stored() const { return m_root->filePath(QStringLiteral("uploads/01/23/") + kDigest + ".png"); }

private slots:
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("uploads/01/23")));
        // 2000 by 10 is wider than the 1200 thumbnail expected below, yet within the resize bounds
        // of 2048 and 4096.
        QImage picture(2000, 10, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(stored()));
    }

    void argumentBytes()
    {
        // "d", "u", then the absent flag and nothing after it.
        QCOMPARE(imgBytesOf([](Writer& w) {
                     ImgWireArguments::writeResolveImagePath(w, "d", "u", std::nullopt);
                 }),
                 imgHex("01000000 64  01000000 75  00"));
        QCOMPARE(imgBytesOf([](Writer& w) {
                     // A present width is flag 01 plus four little-endian bytes: 700 = 0x02bc, so
                     // bc 02 00 00.
                     ImgWireArguments::writeResolveImagePath(w, "d", "u", 700);
                 }),
                 imgHex("01000000 64  01000000 75  01 bc020000"));
        QCOMPARE(imgBytesOf([](Writer& w) {
                     // A count of 3, then the widths 640 (0x280), 1200 (0x4b0) and 1600 (0x640),
                     // none of which the caller passes.
                     ImgWireArguments::writeGenerateImageThumbnails(w, "d", "p");
                 }),
                 imgHex("01000000 64  01000000 70  03000000 80020000 b0040000 40060000"));
        QCOMPARE(imgBytesOf([](Writer& w) { ImgWireArguments::writeResizeImage(w, "p"); }),
                 imgHex("01000000 70  00080000 00100000"));
        QCOMPARE(imgBytesOf([](Writer& w) {
                     // 2.0F is 0x40000000 as a 32-bit float, hence 00 00 00 40; 300 is 0x012c and
                     // 100 is 0x64.
                     ImgWireArguments::writeStitchWebScreenshots(w, "d", "o", 2.0F, 300, 100);
                 }),
                 imgHex("01000000 64  01000000 6f  00000040 2c010000 64000000"));
    }

    void thumbnailsThenResolve()
    {
        // Must run before the request for width 700, which expects a thumbnail path. Of 640, 1200
        // and 1600, the answer is 1200, the smallest that is not below 700.
        await(m_lib->api().generateImageThumbnails(m_root->path(), stored()));
        const QString url = QStringLiteral("vesko://assets/0123456789ab.png");
        QCOMPARE(await(m_lib->api().resolveImagePath(m_root->path(), url, std::nullopt)),
                 stored());
        QCOMPARE(await(m_lib->api().resolveImagePath(m_root->path(), url, 700)),
                 m_root->filePath(QStringLiteral("uploads/.thumbs/1200/01/23/") + kDigest + ".png"));
    }

    void resizeAnswersTheInputWhenItFits()
    {
        QCOMPARE(await(m_lib->api().resizeImage(stored())), stored());
    }

    void refusedAddressesAndShotsFail()
    {
        // QFAIL is reached if the call succeeds. An exception of another type escapes this catch,
        // so the error class is checked too.
        try {
            (void)await(m_lib->api().resolveImagePath(
                m_root->path(), QStringLiteral("vesko://assets/../x.png"), std::nullopt));
            QFAIL("a path leaving uploads must be refused");
        } catch (const vesko::wire::CoreCallException& error) {
            QVERIFY(error.message().contains(QStringLiteral("vesko://assets/../x.png")));
        }
        // The root holds no shots, and the error has to name 1.png.
        try {
            (void)await(m_lib->api().stitchWebScreenshots(
                m_root->path(), m_root->filePath(QStringLiteral("output.jpg")), 1.0F, 300, 100));
            QFAIL("missing shots must fail");
        } catch (const vesko::wire::CoreTextError& error) {
            QVERIFY(error.text().contains(QStringLiteral("1.png")));
        }
    }
};

QTEST_GUILESS_MAIN(ImgOperationsTest)
#include "img_operations_test.moc"
