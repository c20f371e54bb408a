// Theme lines: registry references, local archive names, download addresses and the checks
// a site form runs before saving.

#include "publish/themes/theme_expression_parser.h"
#include "publish/themes/theme_expression_validator.h"
#include "publish/themes/theme_paths.h"
#include "publish/themes/theme_url_basename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::publish;

namespace {

// Runs theme expressions through the parser, the address checks, the path lookup and the save
// validator, and compares the results with fixed tables. A slot ending in _data fills rows, and
// the slot of the same name without that ending runs once per row and fetches the columns by name.
// The two tests that need archives on disk make their own temporary root and fill it through this
// helper, so no test depends on files left by another.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a QFile for writing does not create missing folders, so the parent path is made
    // first; mkpath also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ThemeExpressionTest : public QObject {
    Q_OBJECT

private slots:
    void registryReferences_data()
    {
        QTest::addColumn<QString>("expression");
        // owner "/" name, then "@" and the version when given; empty: not a reference
        QTest::addColumn<QString>("parsed");
        // A name without an owner gets the owner tarbek, so "paper" and "tarbek/paper" give the
        // same reference.
        QTest::newRow("bare name") << "paper" << "tarbek/paper";
        QTest::newRow("owner") << "ana/ink" << "ana/ink";
        QTest::newRow("version") << "tarbek/paper@1.2.3" << "tarbek/paper@1.2.3";
        // One lower-case v before the number is dropped, while the pre-release and build parts are
        // kept: v1.2.3-beta.1+7 becomes 1.2.3-beta.1+7. The capital V further down is refused.
        QTest::newRow("v, pre-release, build") << "tarbek/paper@v1.2.3-beta.1+7"
                                               << "tarbek/paper@1.2.3-beta.1+7";
        // Spaces are trimmed around the whole text and again after the "@".
        QTest::newRow("spaces around") << "  paper@ 1.0.0 " << "tarbek/paper@1.0.0";
        QTest::newRow("second slash") << "a/b/c" << "";
        QTest::newRow("empty name") << "owner/" << "";
        QTest::newRow("empty owner") << "/name" << "";
        QTest::newRow("leading hyphen") << "-x/name" << "";
        QTest::newRow("trailing hyphen") << "x-/name" << "";
        QTest::newRow("double hyphen") << "x--y/name" << "";
        // Forty letters are over the length limit; the row does not fix where the limit lies.
        QTest::newRow("too long") << QString(40, QLatin1Char('a')) << "";
        QTest::newRow("latest") << "paper@latest" << "";
        QTest::newRow("leading zero") << "paper@01.2.3" << "";
        // An "@" with nothing after it is refused, not read as a reference without a version.
        QTest::newRow("empty version") << "paper@" << "";
        QTest::newRow("capital V") << "paper@V1.2.3" << "";
        QTest::newRow("zip") << "paper.ZIP" << "";
    }
    void registryReferences()
    {
        QFETCH(QString, expression);
        QFETCH(QString, parsed);
        const auto ref = ThemeExpressionParser::tryParseThemeRef(expression);
        // An empty expected text stands for no reference, so this comparison covers the refused
        // rows and the block below runs just for the accepted ones.
        QCOMPARE(ref.has_value(), !parsed.isEmpty());
        if (ref) {
            // The parsed version carries no "@", so it is put back here to compare owner, name and
            // version as one text.
            const QString version = ref->version ? QLatin1Char('@') + *ref->version : QString();
            QCOMPARE(ref->reference() + version, parsed);
            QCOMPARE(ref->isBuiltIn(), parsed.startsWith(QStringLiteral("tarbek/paper")));
        }
    }

    void classification_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<ThemeExpressionKind>("kind");
        QTest::newRow("empty") << "   " << ThemeExpressionKind::invalid;
        QTest::newRow("capital scheme") << "HTTPS://x.test/t.zip" << ThemeExpressionKind::downloadUrl;
        // The scheme alone makes an expression a download address. The missing .zip ending is left
        // to the address checks, which saveChecks() sees as url_zip_invalid.
        QTest::newRow("http, not zip") << "http://x.test/t" << ThemeExpressionKind::downloadUrl;
        QTest::newRow("ZIP") << "Theme.ZIP" << ThemeExpressionKind::localZip;
        // The .zip ending wins over the slash, so this is not taken for owner and name; the
        // validator refuses it later because of the slash.
        QTest::newRow("zip with slash") << "a/b.zip" << ThemeExpressionKind::localZip;
        QTest::newRow("reference") << " tarbek/paper " << ThemeExpressionKind::remoteRef;
        QTest::newRow("nonsense") << "a b" << ThemeExpressionKind::invalid;
    }
    void classification()
    {
        QFETCH(QString, expression);
        QFETCH(ThemeExpressionKind, kind);
        const auto classified = ThemeExpressionParser::classify(expression);
        QCOMPARE(classified.kind, kind);
        // The trimmed text comes back for invalid expressions too, so "   " gives an empty one.
        QCOMPARE(classified.expression, expression.trimmed());
    }

    void archiveNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("result"); // the name, or the error message
        QTest::newRow("plain") << "https://x.test/a/theme.zip" << "theme.zip";
        QTest::newRow("query and fragment") << "https://x.test/t-1.0.zip?v=2#top" << "t-1.0.zip";
        // A slash at the end is ignored and the last named part of the path counts.
        QTest::newRow("trailing slash") << "https://x.test/themes/t.zip/" << "t.zip";
        QTest::newRow("capital scheme") << "HTTP://x.test/T.ZIP" << "T.ZIP";
        QTest::newRow("no scheme") << "x.test/t.zip" << "invalid URL: x.test/t.zip";
        QTest::newRow("ftp") << "ftp://x.test/t.zip" << "URL must be http or https: ftp://x.test/t.zip";
        QTest::newRow("no path") << "https://x.test/" << "URL path has no basename: https://x.test/";
        // This message quotes the file name alone, while the ones about scheme and path quote the
        // whole address.
        QTest::newRow("not zip") << "https://x.test/t.tar" << "URL must point to a .zip file: t.tar";
        QTest::newRow("dot first") << "https://x.test/.t.zip" << "URL must point to a .zip file: .t.zip";
    }
    void archiveNames()
    {
        QFETCH(QString, address);
        QFETCH(QString, result);
        // The two entry points must agree: where validationError() gives a message, parse()
        // throws, and where it gives none, parse() returns the name.
        const auto error = ThemeUrlBasename::validationError(address);
        if (error) {
            QCOMPARE(*error, result);
            QVERIFY_THROWS_EXCEPTION(ThemeUrlFormatError, (void)ThemeUrlBasename::parse(address));
        } else {
            QCOMPARE(ThemeUrlBasename::parse(address), result);
        }
    }

    void localArchivesPreferTheCache()
    {
        QTemporaryDir root;
        const QString docs = root.path();
        // The upload is written first and looked up alone; once the cache holds the same name, the
        // second lookup shows which folder wins.
        writeFile(ThemePaths::uploadThemesDir(docs) + "/t.zip", "upload");
        QCOMPARE(ThemePaths::resolveLocalZipFile(docs, " t.zip "),
                 ThemePaths::uploadThemesDir(docs) + "/t.zip");
        writeFile(ThemePaths::cacheThemesDir(docs) + "/t.zip", "cache");
        QCOMPARE(ThemePaths::resolveLocalZipFile(docs, "t.zip"), ThemePaths::cacheThemesDir(docs) + "/t.zip");
        // Both lookups fail although t.zip now lies in both folders: a name with path parts is not
        // followed, and a missing ending is not added.
        QVERIFY(!ThemePaths::resolveLocalZipFile(docs, "../cache/themes/t.zip"));
        QVERIFY(!ThemePaths::resolveLocalZipFile(docs, "t"));

        // The cached file takes its name from the last part of the address; host and folders leave
        // no trace in it.
        QCOMPARE(ThemePaths::cachedZipFileForUrl(docs, "https://a.test/x/t.zip"),
                 ThemePaths::cacheThemesDir(docs) + "/t.zip");
        ThemePaths::deleteCachedZipForUrl(docs, "https://a.test/x/t.zip");
        QVERIFY(!QFile::exists(ThemePaths::cacheThemesDir(docs) + "/t.zip"));
        ThemePaths::deleteCachedZipForUrl(docs, "https://a.test/x/t.zip"); // absent: fine
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("code"); // empty: may be saved
        QTest::newRow("empty") << "  " << "empty";
        QTest::newRow("invalid") << "a b" << "invalid";
        QTest::newRow("good address") << "https://x.test/t.zip" << "";
        QTest::newRow("bad address") << "https://x.test/t" << "url_zip_invalid";
        // The archive up.zip exists in the root, yet the code is about the name and not about a
        // missing file, so the slash is reported first.
        QTest::newRow("slash in name") << "a/up.zip" << "local_zip_invalid_name";
        QTest::newRow("backslash in name") << "a\\up.zip" << "local_zip_invalid_name";
        QTest::newRow("missing archive") << "none.zip" << "local_zip_not_found";
        QTest::newRow("uploaded archive") << "up.zip" << "";
        QTest::newRow("reference") << "tarbek/paper@1.0.0" << "";
    }
    void saveChecks()
    {
        QFETCH(QString, expression);
        QFETCH(QString, code);
        QTemporaryDir root;
        writeFile(ThemePaths::uploadThemesDir(root.path()) + "/up.zip", "zip");
        const auto result = ThemeExpressionValidator(root.path()).validateForSave(expression);
        // No code means the expression may be saved; value_or turns that into the empty text used
        // in the table.
        QCOMPARE(result.value_or(QString()), code);
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(ThemeExpressionTest)
#include "theme_expression_test.moc"
