// The theme catalogue and picker: hosts tried in order, a malformed catalogue refused whole,
// the selection marks and Confirm, monograms, and the demo link actions.

#include "../core_bridge/await_task.h"
#include "platform/fake_address_opener.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "publish/themes/publish_theme_picker_modal_page.h"
#include "publish/themes/publish_theme_selection.h"
#include "publish/themes/theme_catalogue_loader.h"
#include "publish/themes/theme_cover_thumbnail.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace mirt::publish;
using mirt::testing::await;

namespace {

// Tests the catalogue loader, the picker page and its modal form, the cover monograms and the link
// buttons without a network. FakeCatalogueHosts answers from a map and logs the addresses asked,
// so a test can check the themes shown as well as which hosts were tried. The pages get the same
// fake through services() and load on their own after construction, so the tests wait with the
// QTRY macros before they read a page. A null owner here leaves the key out altogether, which
// makes a malformed entry.
QJsonObject themeJson(const char* owner, const char* name, const char* version = "1.0.0")
{
    QJsonObject theme{{"name", name}, {"version", version}};
    if (owner != nullptr)
        theme.insert("owner", owner);
    return theme;
}

QJsonObject catalogue(const QJsonArray& themes)
{
    return QJsonObject{{"themes", themes}};
}

// Answers per address; an address without an answer fails like a server error.
struct FakeCatalogueHosts {
    // Keyed by the full address of the catalogue file, as in kFirst and kMirror, not by the host.
    QMap<QString, QJsonObject> answers;
    QStringList asked;

    // The function keeps a pointer to this object, so the object must outlive the loader or page
    // that uses it. Answers are looked up at call time, and a test may change them between two
    // loads.
    ThemeCatalogueLoader::Fetch fetch()
    {
        return [this](QString url) -> QCoro::Task<QJsonObject> {
            // Logged before the lookup, so hosts that fail appear in the list too.
            asked << url;
            if (!answers.contains(url))
                throw std::runtime_error("HTTP 500");
            co_return answers.value(url);
        };
    }
};

// The first host is configured with a slash at its end and the mirror without one; both must lead
// to a single slash before "themes".
const QString kFirst = QStringLiteral("https://a.test/themes/tarbek-publish-themes.json");
const QString kMirror = QStringLiteral("https://b.test/themes/tarbek-publish-themes.json");

} // namespace

class ThemePickerTest : public QObject {
    Q_OBJECT

    FakeCatalogueHosts m_hosts;
    mirt::platform::FakeAddressOpener m_opener;

    PublishThemePickerPage::Services services()
    {
        return {m_hosts.fetch(),
                {QStringLiteral("https://a.test/"), QStringLiteral("https://b.test")},
                nullptr,
                &m_opener};
    }

private slots:
    // Clears the answers and the log in place, so the log starts empty for each test and row.
    void init() { m_hosts = {}; }

    void theMirrorAnswersWhenTheFirstHostFails()
    {
        m_hosts.answers.insert(kMirror, catalogue({themeJson("tarbek", "paper")}));
        int warnings = 0;
        // A Qt message handler is a plain function pointer and its lambda cannot capture, so the
        // count is reached through a static pointer.
        static int* counter = nullptr;
        counter = &warnings;
        const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                        const QString& text) {
            if (type == QtWarningMsg && text.contains(QStringLiteral("加载远程 Theme 索引失败")))
                ++*counter;
        });
        ThemeCatalogueLoader loader(
            m_hosts.fetch(), {QStringLiteral("https://a.test/"), QStringLiteral("https://b.test")});
        const auto themes = await(loader.load());
        // Put back before the comparisons: a failed QCOMPARE returns at once and would leave a
        // handler pointing at a local variable that is gone.
        qInstallMessageHandler(previous);
        QCOMPARE(m_hosts.asked, (QStringList{kFirst, kMirror}));
        QCOMPARE(themes.size(), 1);
        QCOMPARE(themes.first().reference(), QStringLiteral("tarbek/paper"));
        // One of the two hosts failed, so there is one warning; the answer from the mirror adds
        // none.
        QCOMPARE(warnings, 1);
    }

    void aMalformedCatalogueShowsTheErrorWithRetry_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::newRow("no owner") << catalogue({themeJson(nullptr, "paper")});
        QTest::newRow("themes not a list") << QJsonObject{{"themes", "paper"}};
        QTest::newRow("number as cover") << catalogue(
            {QJsonObject{{"owner", "t"}, {"name", "p"}, {"version", "1"}, {"cover", 3}}});
        QTest::newRow("screenshot not a text") << catalogue({QJsonObject{
            {"owner", "t"}, {"name", "p"}, {"version", "1"}, {"screenshots", QJsonArray{1}}}});
    }
    void aMalformedCatalogueShowsTheErrorWithRetry()
    {
        QFETCH(QJsonObject, document);
        m_hosts.answers.insert(kFirst, document);
        // The mirror holds a good catalogue, so a loader that wrongly moved on to it would show
        // one theme and no error.
        m_hosts.answers.insert(kMirror, catalogue({themeJson("tarbek", "paper")}));
        PublishThemeSelection selection(std::nullopt);
        PublishThemePickerPage page(services(), selection);
        QTRY_VERIFY(!page.isLoading());
        QVERIFY(page.errorText().has_value());
        QVERIFY(page.themes().isEmpty());
        QVERIFY(page.retryButton() != nullptr);
        // Only the first host was asked: a document that answers is not the host's failure.
        QCOMPARE(m_hosts.asked, QStringList{kFirst});

        // The answer is replaced before the click, so a second request to the same host is what
        // clears the error.
        m_hosts.answers.insert(kFirst, catalogue({themeJson("tarbek", "paper")}));
        page.retryButton()->click();
        QTRY_VERIFY(!page.isLoading());
        QVERIFY(!page.errorText().has_value());
        QCOMPARE(page.themes().size(), 1);
    }

    void optionalKeysMayBeMissingAndRoundTrip()
    {
        const TarbekTheme bare = TarbekTheme::fromJson(themeJson("tarbek", "paper"));
        QVERIFY(!bare.description && !bare.cover && !bare.demo);
        QVERIFY(bare.screenshots.isEmpty() && bare.downloadUrls.isEmpty());
        // All eight keys are written although three were read, so the next line also checks that
        // the form written for missing values can be read back.
        QCOMPARE(bare.toJson().size(), 8);
        QCOMPARE(TarbekTheme::fromJson(bare.toJson()), bare);
    }

    void selectionMarksAndConfirm_data()
    {
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<int>("markedRow"); // -1: none
        QTest::addColumn<bool>("confirmable");
        QTest::newRow("reference") << "tarbek/paper" << 0 << true;
        // The listed version is 1.0.0 as well, but rows stand for owner/name without a version, so
        // none is marked. The text still counts as a choice and can be confirmed.
        QTest::newRow("with a version") << "tarbek/paper@1.0.0" << -1 << true;
        QTest::newRow("an address") << "https://x.test/paper.zip" << -1 << true;
        QTest::newRow("blank") << "   " << -1 << false;
    }
    void selectionMarksAndConfirm()
    {
        QFETCH(QString, fieldText);
        QFETCH(int, markedRow);
        QFETCH(bool, confirmable);
        m_hosts.answers.insert(kFirst,
                               catalogue({themeJson("tarbek", "paper"), themeJson("ana", "ink")}));
        // A list and not a single text, so that a second call of the callback would show in the
        // last comparison.
        QStringList chosen;
        PublishThemePickerModalPage page(
            {fieldText, [&chosen](const QString& expression) { chosen << expression; }},
            services());
        QTRY_COMPARE(page.list()->radioButtons().size(), 2);
        // With -1 as the expected row no index is equal, so both buttons must be unchecked.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(page.list()->radioButtons().at(i)->isChecked(), i == markedRow);
        QCOMPARE(page.confirmButton()->isEnabled(), confirmable);

        // A tap anywhere on a row selects owner/name, without the version.
        QTest::mouseClick(page.list()->row(1), Qt::LeftButton, {}, QPoint(200, 5));
        QVERIFY(page.list()->radioButtons().at(1)->isChecked());
        QVERIFY(!page.list()->radioButtons().at(0)->isChecked());
        QVERIFY(page.confirmButton()->isEnabled());
        page.confirmButton()->click();
        QCOMPARE(chosen, QStringList{QStringLiteral("ana/ink")});
    }

    void monograms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("monogram"); // empty: the palette icon
        QTest::newRow("lower case") << "paper"
                                    << "P";
        QTest::newRow("trimmed") << "  ink "
                                 << "I";
        // This letter takes two UTF-16 units, so cutting after the first QChar would give half a
        // character. It has no capital form and stays as it is.
        QTest::newRow("beyond the basic plane")
            << QString::fromUcs4(U"\U0001D4B6bc") << QString::fromUcs4(U"\U0001D4B6");
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void monograms()
    {
        QFETCH(QString, name);
        QFETCH(QString, monogram);
        const auto shown = ThemeCoverThumbnail::monogram(name);
        // No monogram and an empty one look alike here; the blank names in the table expect the
        // former to be shown as the latter.
        QCOMPARE(shown.value_or(QString()), monogram);
        ThemeCoverThumbnail cover(QString(), name, nullptr);
        QVERIFY(!cover.hasPicture());
    }

    void demoActionsOpenWebAddressesOnlyAndCopyAnyText()
    {
        DeployUrlIconActions web(QStringLiteral("https://demo.test/paper/"), m_opener);
        web.openButton()->click();
        QCOMPARE(m_opener.opened(), QList<QUrl>{QUrl(QStringLiteral("https://demo.test/paper/"))});

        DeployUrlIconActions script(QStringLiteral("javascript:alert(1)"), m_opener);
        script.openButton()->click();
        // The bracket opens an IPv6 host and is never closed, so the text starts like a web
        // address but is no valid one.
        DeployUrlIconActions broken(QStringLiteral("http://[bad"), m_opener);
        broken.openButton()->click();
        // Still the one address from the first button: neither the script nor the broken address
        // reached the opener.
        QCOMPARE(m_opener.opened().size(), 1);
        // Copying does not depend on the address being valid; the text goes to the clipboard
        // unchanged.
        broken.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://[bad"));
        QCOMPARE(web.openButton()->toolTip(), QStringLiteral("Open link"));
        QCOMPARE(web.copyButton()->toolTip(), QStringLiteral("Copy link"));
    }
};

// The buttons, pages and clipboard need a GUI application, so the guiless main of the install test
// would not do here.
QTEST_MAIN(ThemePickerTest)
#include "theme_picker_test.moc"
