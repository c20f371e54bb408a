/*
 * Runs table-driven cases against the timestamp formatter and the JSON text helpers. Qt Test calls
 * a `_data` slot first to fill a table, then runs the slot of the same name once per row, which
 * fetches its cells by column name. The time zone and the current time are passed in as arguments,
 * so no result depends on the machine's clock or settings.
 */
#include "qtest_registry.h"
#include "ui_kit/date_time_format.h"
#include "ui_kit/json_text_utils.h"

#include <QTest>

using namespace mirt::ui_kit;

namespace {

// UTC+8 without daylight saving, and "now" pinned at 2024-03-05 23:00 there.
const QTimeZone kZone(8 * 3600);
// In UTC this is 15:00, so 14:07:09Z in the table is 22:07:09 here, on the same local day.
const QDateTime kNow(QDate(2024, 3, 5), QTime(23, 0), kZone);

} // namespace

class DateTimeFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<bool>("omitDate");
        QTest::addColumn<bool>("omitYear");
        QTest::addColumn<QString>("expected");
        const QString utc = QStringLiteral("2024-03-05T14:07:09Z");
        QTest::newRow("UTC converts to local")
            << utc << true << false << false << "2024-03-05 22:07:09";
        QTest::newRow("without seconds") << utc << false << false << false << "2024-03-05 22:07";
        QTest::newRow("today, date omitted") << utc << true << true << false << "22:07:09";
        QTest::newRow("today without seconds") << utc << false << true << false << "22:07";
        // Less than 25 hours before now, but on another calendar day, so omitDate has no effect.
        QTest::newRow("yesterday keeps the date")
            << "2024-03-04T14:07:09Z" << true << true << false << "2024-03-04 22:07:09";
        QTest::newRow("this year, year omitted")
            << utc << true << false << true << "03-05 22:07:09";
        QTest::newRow("earlier year keeps its year")
            << "2023-03-05T14:07:09Z" << true << false << true << "2023-03-05 22:07:09";
        // The year loses its leading zero while month, day and time stay two digits wide.
        QTest::newRow("three-digit year, padded fields")
            << "0987-01-02T09:05:03" << true << false << false << "987-01-02 09:05:03";
        // Text without an offset is read in kZone, so its digits do not shift; the fraction is
        // dropped.
        QTest::newRow("no zone is local time")
            << "2024-01-02T09:05:03.250" << true << false << false << "2024-01-02 09:05:03";
        QTest::newRow("offset zone")
            << "2024-03-05T06:07:09-08:00" << true << false << false << "2024-03-05 22:07:09";
        QTest::newRow("not a date") << "yesterday" << true << false << false << "yesterday";
        // February 2024 ends on the 29th; well-formed text with an impossible day comes back
        // unchanged.
        QTest::newRow("impossible date")
            << "2024-02-30T10:00:00Z" << true << false << false << "2024-02-30T10:00:00Z";
        QTest::newRow("empty") << "" << true << false << false << "";
    }

    void formats()
    {
        QFETCH(QString, text);
        QFETCH(bool, seconds);
        QFETCH(bool, omitDate);
        QFETCH(bool, omitYear);
        QFETCH(QString, expected);
        // Filled by position: the order must follow the struct's members, and swapping two of
        // these bools would still compile.
        const DateTimeFormatOptions options{seconds, omitDate, omitYear};
        QCOMPARE(DateTimeFormat::formatDateTime(text, options, kZone, kNow), expected);
    }

    void cleansJsonStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one double quote stays") << "\""
                                                << "\"";
        // The double pair goes first, which exposes the single pair beneath it.
        QTest::newRow("double then single quotes") << "\"'abc'\""
                                                   << "abc";
        QTest::newRow("only one pair of each") << "\"\"abc\"\""
                                               << "\"abc\"";
        QTest::newRow("plain") << "abc"
                               << "abc";
    }

    void cleansJsonStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(JsonTextUtils::cleanJsonString(text), expected);
    }

    void readsJsonMaps()
    {
        const QVariantMap map{{"a", 1}};
        QCOMPARE(JsonTextUtils::cleanJsonMap(map), map);
        // Once the outer quotes are off, {"a": 1} is left and parses; with them the text is not
        // valid JSON.
        QCOMPARE(JsonTextUtils::cleanJsonMap(QStringLiteral("\"{\"a\": 1}\"")).value("a").toInt(),
                 1);
        QCOMPARE(JsonTextUtils::cleanJsonMap(QStringLiteral("'{\"a\": 1}'")).value("a").toInt(), 1);
    }

    void rejectsNonJsonMaps()
    {
        // Written out by hand because the message is compared too; QFAIL is reached only when
        // nothing is thrown.
        try {
            (void)JsonTextUtils::cleanJsonMap(5);
            QFAIL("a number is not a map");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid JSON: 5"));
        }
        // Valid JSON, but with an array at the root instead of an object.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 (void)JsonTextUtils::cleanJsonMap(QStringLiteral("[1, 2]")));
    }
};

MIRT_REGISTER_QTEST(DateTimeFormatTest)
#include "date_time_format_test.moc"
