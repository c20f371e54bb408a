// The PDF render wrapper: its argument bytes (preset numbers, absent sizes, the fixed tail)
// and a round trip to the real core, which writes a new file under "cache/pdf/".

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/pdf_records.h"
#include "vesko/wire/errors.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Spaces only group the expected bytes by field and are removed before decoding, so "01 1900"
// becomes the three bytes 01 19 00.
QByteArray pdfHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Encodes the options record alone, without the path and markdown that a render call also takes.
QByteArray pdfBytesOf(const PdfRenderOptionsBridge& options)
{
    Writer w;
    options.write(w);
    return w.toByteArray();
}

} // namespace

class PdfOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    // QtTest runs this once, before the test functions. The library must finish init() before they
    // call api(), and both render tests pass this temporary root.
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void optionBytes_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QByteArray>("head");
        // Preset number, then width and height: present only when given.
        QTest::newRow("phone") << 0 << pdfHex("00000000 00 00");
        // Numbers are little-endian: 03000000 is preset 3, 6400 is 0x0064 = 100 and 3501 is 0x0135
        // = 309. A 01 before a size marks it present, where the phone row has a bare 00.
        QTest::newRow("custom") << 3 << pdfHex("03000000 01 6400 01 3501");
    }

    void optionBytes()
    {
        QFETCH(int, preset);
        QFETCH(QByteArray, head);
        PdfRenderOptionsBridge options;
        options.pagePreset = static_cast<PagePresetBridge>(preset);
        // These sizes must agree with the bytes in the custom row; the other row leaves them unset
        // to get its two absence bytes.
        if (options.pagePreset == PagePresetBridge::custom) {
            options.pageWidthMm = 100;
            options.pageHeightMm = 309;
        }
        options.marginMm = 25;
        options.pageFooter = true;
        options.language = QStringLiteral("zh");
        // Both rows share these bytes. 1900 is the margin of 25, 02000000 7a68 is the length and
        // text of "zh", and 05000000 7665736b6f is the same for "vesko".
        const QByteArray tail =
            pdfHex("01 1900  01 01 01  01 02000000 7a68  00  00000000  01 01  01 05000000 7665736b6f");
        QCOMPARE(pdfBytesOf(options), head + tail);

        Reader r{QByteArrayView(pdfBytesOf(options))};
        const auto back = PdfRenderOptionsBridge::read(r);
        QCOMPARE(back.pagePreset, options.pagePreset);
        QCOMPARE(back.pageWidthMm, options.pageWidthMm);
        // The test never assigns brand, so this value is the record's own default after a trip
        // through the bytes.
        QCOMPARE(back.brand, std::optional<QString>(QStringLiteral("vesko")));
        // The choice covers just the two presets in the table; a row with another preset needs its
        // own expected name.
        QCOMPARE(pagePresetBridgeText(back.pagePreset),
                 preset == 0 ? QStringLiteral("PagePresetBridge.phonePortrait")
                             : QStringLiteral("PagePresetBridge.custom"));
    }

    void rendersANewFileEachTime()
    {
        const QString markdown = QStringLiteral("# 标题\n\nText\n");
        // Both calls get identical input, so differing paths show that a render does not reuse or
        // overwrite the earlier file. Existence is checked after the second call, which proves the
        // first file survived it.
        const auto first = await(m_lib->api().compileTypstToPdfV2(m_root->path(), markdown,
                                                                   PdfRenderOptionsBridge{}));
        const auto second = await(m_lib->api().compileTypstToPdfV2(m_root->path(), markdown,
                                                                    PdfRenderOptionsBridge{}));
        QVERIFY(QFileInfo::exists(first.path));
        QVERIFY(QFileInfo::exists(second.path));
        QVERIFY(first.path != second.path);
        QVERIFY(first.path.startsWith(m_root->path() + QStringLiteral("/cache/pdf/")));
        QFile file(first.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF begins with this five-byte marker, so an empty or wrongly typed file fails here.
        QVERIFY(file.read(5) == "%PDF-");
    }

    void refusedPageIsACoreCallException()
    {
        PdfRenderOptionsBridge options;
        options.pagePreset = PagePresetBridge::custom;
        options.pageWidthMm = 300;
        options.pageHeightMm = 100;
        try {
            (void)await(m_lib->api().compileTypstToPdfV2(m_root->path(), QStringLiteral("x"),
                                                         options));
            // QFAIL records the failure and returns; it does not throw a CoreCallException, so the
            // handler below cannot mistake it for the refusal.
            QFAIL("a 300 x 100 page must be refused");
        } catch (const vesko::wire::CoreCallException& error) {
            QCOMPARE(error.message(), QStringLiteral("Page aspect ratio is not allowed"));
        }
    }
};

QTEST_GUILESS_MAIN(PdfOperationsTest)
#include "pdf_operations_test.moc"
