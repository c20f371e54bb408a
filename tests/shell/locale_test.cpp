/*
 * Follows the choice of language from a stored tag or the system's list to the texts shown. A
 * LocaleNotifier holds the user's choice and reads it from the preferences in a later turn of the
 * event loop. An AppLocalizationScope combines that choice with the system locales, resolves them
 * to a supported locale and makes it the active one for as long as the scope lives. Texts outside
 * the view tree use a separate lookup whose fallback differs: resolution ends at "en", the lookup
 * at "en_US". The active localization is shared by the whole process, so it is cleared after every
 * test.
 */
#include "platform/in_memory_preferences_store.h"
#include "platform/provider_container.h"
#include "shell/app_localization_scope.h"
#include "shell/app_localizations_delegate.h"
#include "shell/locale_notifier.h"
#include "shell/locale_resolution.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace mirt::shell;
using mirt::platform::InMemoryPreferencesStore;
using mirt::platform::LocalizationKind;

namespace {

// Keeps the order of the tags, because the order is the preference: an earlier tag can decide
// before a later one is looked at.
QList<AppLocale> tags(const QStringList& list)
{
    QList<AppLocale> locales;
    for (const QString& tag : list) {
        locales.append(AppLocale::fromLanguageTag(tag));
    }
    return locales;
}

// Gives the lookup only the first system locale, unlike the scope, which sees the whole list. For
// an empty list value(0) yields a default-constructed locale and does not fail.
QString outsideTreeName(const std::optional<AppLocale>& locale, const QList<AppLocale>& system)
{
    return appLocalizationsForLocale(locale, system.value(0)).locale().name();
}

} // namespace

class LocaleTest final : public QObject {
    Q_OBJECT
private slots:
    // The active kind lives in a singleton and would otherwise carry over into the next row.
    void cleanup() { mirt::platform::ActiveLocalization::instance().setKind(std::nullopt); }

    // The whole path: stored preference → notifier → frame resolution → active texts, and the
    // lookup that texts outside the view tree use.
    void activeLocalization_data()
    {
        QTest::addColumn<QString>("stored"); // null: no stored value
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outsideTree");

        const QString en = QStringLiteral("Close");
        const QString zh = QStringLiteral("关闭");
        // The two Chinese system rows differ in country: China has a locale of its own, while
        // Taiwan has none and falls back to plain "zh". Both show the same text.
        QTest::newRow("system Simplified Chinese of China")
            << QString() << QStringList{"zh-Hans-CN", "zh-CN", "zh"} << "zh_CN" << zh << "zh_CN";
        QTest::newRow("system Traditional Chinese of Taiwan")
            << QString() << QStringList{"zh-Hant-TW", "zh-TW", "zh"} << "zh" << zh << "zh";
        // The two fallbacks part here. No supported locale speaks French, so the scope resolves to
        // "en", but the lookup outside the tree answers "en_US".
        QTest::newRow("system French of France")
            << QString() << QStringList{"fr-FR", "fr"} << "en" << en << "en_US";
        QTest::newRow("system English of the United Kingdom")
            << QString() << QStringList{"en-GB", "en"} << "en" << en << "en";
        QTest::newRow("stored zh-CN")
            << "zh-CN" << QStringList{"fr-FR"} << "zh_CN" << zh << "zh_CN";
        QTest::newRow("stored en-US")
            << "en-US" << QStringList{"zh-Hans-CN"} << "en_US" << en << "en_US";
        QTest::newRow("stored en") << "en" << QStringList{"zh-Hans-CN"} << "en" << en << "en";
        QTest::newRow("stored zh-TW") << "zh-TW" << QStringList{"en-US"} << "zh" << zh << "zh";
        // A well-formed tag is taken as a real choice even when it is not supported, so the
        // Chinese system locale is not consulted and the result is English.
        QTest::newRow("stored unsupported de falls back")
            << "de" << QStringList{"zh-Hans-CN"} << "en" << en << "en_US";
        // Had the stored tag been used, the result would be "zh", as in the Taiwan row above.
        // Getting "zh_CN" shows that it was dropped and the system list used.
        QTest::newRow("stored three parts ignored, follows the system")
            << "zh-Hant-TW" << QStringList{"zh-Hans-CN"} << "zh_CN" << zh << "zh_CN";
        QTest::newRow("stored empty part ignored")
            << "zh-" << QStringList{"en-US"} << "en_US" << en << "en_US";
    }

    void activeLocalization()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, resolved);
        QFETCH(QString, text);
        QFETCH(QString, outsideTree);

        InMemoryPreferencesStore preferences;
        // A null string means that no value is stored, which is not the same as storing an empty
        // one. The value must be in place before the notifier is made, since that starts the
        // reading.
        if (!stored.isNull()) {
            preferences.setString(LocaleNotifier::kPreferenceKey, stored);
        }
        LocaleNotifier notifier(preferences);
        QVERIFY(!notifier.state()); // none at once; the stored value comes in a later turn
        QTRY_VERIFY(notifier.isLoaded());

        const QList<AppLocale> systemLocales = tags(system);
        // The supplier refers to systemLocales, which is declared before the scope and so outlives
        // it.
        AppLocalizationScope scope(notifier, [&] { return systemLocales; });
        QCOMPARE(scope.resolvedLocale().name(), resolved);
        QCOMPARE(scope.localizations().locale().name(), resolved);
        // Picks one text of the pair by the active kind, so it shows that the scope has activated
        // its result and not merely computed it.
        QCOMPARE(mirt::platform::localized("Close", "关闭"), text);
        QWidget widget;
        // The widget has no parent and no link to the scope, yet it finds the same object by
        // address.
        QCOMPARE(AppLocalizations::of(&widget), &scope.localizations());
        QCOMPARE(outsideTreeName(notifier.state(), systemLocales), outsideTree);
    }

    // Rows on how the whole preference list is weighed. An exact match or one on language and
    // country is best, then language alone, then country alone, and "en" when nothing fits.
    void resolution_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("nothing preferred") << QStringList{} << "en";
        QTest::newRow("exact") << QStringList{"en-US"} << "en_US";
        QTest::newRow("language and country") << QStringList{"zh-Hans-CN"} << "zh_CN";
        QTest::newRow("script only") << QStringList{"zh-Hans"} << "zh";
        // "en-GB" matches by language only, but that is enough to stop "zh-CN" from winning,
        // although it would match exactly.
        QTest::newRow("first candidate's language wins at once")
            << QStringList{"en-GB", "zh-CN"} << "en";
        // A language match is held open only for a next candidate of the same language, so "en-US"
        // can still improve on the "en" found for "en-GB".
        QTest::newRow("same language next may match closer")
            << QStringList{"en-GB", "en-US"} << "en_US";
        QTest::newRow("earlier language match beats later weaker")
            << QStringList{"fr-FR", "en-GB", "zh-TW"} << "en";
        QTest::newRow("unsupported first, supported second")
            << QStringList{"fr-FR", "zh-CN"} << "zh_CN";
        // Uyghur is not supported, so the country decides: CN leads to "zh_CN".
        QTest::newRow("same country as last resort") << QStringList{"ug-CN"} << "zh_CN";
        QTest::newRow("no match at all") << QStringList{"fr-FR", "de"} << "en";
        // Underscores are accepted as separators and the encoding after the dot is dropped.
        QTest::newRow("posix name") << QStringList{"zh_CN.UTF-8"} << "zh_CN";
    }

    void resolution()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, resolved);
        QCOMPARE(resolveLocale(tags(preferred), supportedLocales()).name(), resolved);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("kind"); // -1: fails
        QTest::newRow("en") << "en" << int(LocalizationKind::En);
        QTest::newRow("en-US") << "en-US" << int(LocalizationKind::EnUs);
        QTest::newRow("en-GB") << "en-GB" << int(LocalizationKind::En);
        QTest::newRow("zh") << "zh" << int(LocalizationKind::Zh);
        QTest::newRow("zh-CN") << "zh-CN" << int(LocalizationKind::ZhCn);
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << int(LocalizationKind::ZhCn);
        QTest::newRow("zh-TW") << "zh-TW" << int(LocalizationKind::Zh);
        QTest::newRow("fr-FR") << "fr-FR" << -1;
    }

    // Compares the strict lookup, which throws for an unsupported language, with the lenient one,
    // which falls back. For supported tags both must give the same kind.
    void lookup()
    {
        QFETCH(QString, tag);
        QFETCH(int, kind);
        const AppLocale locale = AppLocale::fromLanguageTag(tag);
        QCOMPARE(AppLocalizationsDelegate::isSupported(locale), kind >= 0);
        if (kind < 0) {
            try {
                (void)lookupAppLocalizations(locale);
                // Reached only if the lookup did not throw.
                QFAIL("an unsupported locale must fail");
            } catch (const LocalizationLoadError& e) {
                // The message names the locale with an underscore although the tag had a hyphen.
                // The text can be fixed because fr-FR is the one failing row.
                QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("fr_FR")));
            }
            // No system locale is passed, so the fallback is plain US English.
            QCOMPARE(appLocalizationsForLocale(locale).kind(), LocalizationKind::EnUs);
            return;
        }
        QCOMPARE(int(lookupAppLocalizations(locale).kind()), kind);
        QCOMPARE(int(appLocalizationsForLocale(locale).kind()), kind);
    }

    void setLocaleStoresTheLanguageTag_data()
    {
        QTest::addColumn<QString>("choice"); // null: follow the system
        QTest::addColumn<QString>("stored"); // null: removed
        QTest::newRow("zh-CN") << "zh-CN"
                               << "zh-CN";
        QTest::newRow("en") << "en"
                            << "en";
        QTest::newRow("script is not stored") << "zh-Hant-TW"
                                              << "zh-TW";
        QTest::newRow("none removes the preference") << QString() << QString();
    }

    // Starts from a stored "en-US", so every row is a real change and the removal of the
    // preference can be seen.
    void setLocaleStoresTheLanguageTag()
    {
        QFETCH(QString, choice);
        QFETCH(QString, stored);
        InMemoryPreferencesStore preferences;
        preferences.setString(LocaleNotifier::kPreferenceKey, QStringLiteral("en-US"));
        LocaleNotifier notifier(preferences);
        QTRY_VERIFY(notifier.isLoaded());
        // Attached after loading, so the signal count covers setLocale() alone and must be exactly
        // 1.
        QSignalSpy changed(&notifier, &mirt::platform::NotifierBase::changed);

        const auto locale = choice.isNull()
                                ? std::nullopt
                                : std::optional<AppLocale>(AppLocale::fromLanguageTag(choice));
        notifier.setLocale(locale);
        QCOMPARE(notifier.state(), locale);
        QCOMPARE(changed.count(), 1);
        const auto saved = preferences.getString(LocaleNotifier::kPreferenceKey);
        QCOMPARE(saved.has_value(), !stored.isNull());
        if (saved) {
            QCOMPARE(*saved, stored);
        }

        // The next start reads what was stored.
        LocaleNotifier next(preferences);
        // Only the presence of a value is compared, because the round trip can lose the script:
        // zh-Hant-TW comes back from "zh-TW".
        QTRY_VERIFY(next.isLoaded());
        QCOMPARE(next.state().has_value(), !stored.isNull());
    }

    // Loading counts as finished even if the store cannot be read, so nothing waits for it
    // forever. A choice that cannot be saved still takes effect in memory.
    void storeFailuresAreSilent()
    {
        InMemoryPreferencesStore preferences;
        preferences.setFailing(true);
        LocaleNotifier notifier(preferences);
        QTRY_VERIFY(notifier.isLoaded());
        QVERIFY(!notifier.state()); // follows the system

        const AppLocale zhCn{QStringLiteral("zh"), {}, QStringLiteral("CN")};
        notifier.setLocale(zhCn);                        // must not throw
        QCOMPARE(notifier.state(), std::optional(zhCn)); // kept for this run
        notifier.setLocale(std::nullopt);
        QVERIFY(!notifier.state());
    }

    // setLocale() runs before the event loop has had a turn, while the read of "en" is still to
    // come. The short wait lets that read happen, and it must replace neither the state nor the
    // newly stored "zh".
    void choiceMadeBeforeTheStoredOneIsReadWins()
    {
        InMemoryPreferencesStore preferences;
        preferences.setString(LocaleNotifier::kPreferenceKey, QStringLiteral("en"));
        LocaleNotifier notifier(preferences);
        const AppLocale zh{QStringLiteral("zh"), {}, {}};
        notifier.setLocale(zh);
        QTest::qWait(5);
        QCOMPARE(notifier.state(), std::optional(zh));
        QCOMPARE(preferences.getString(LocaleNotifier::kPreferenceKey), QStringLiteral("zh"));
    }

    // The scope reacts to the notifier within the call: one signal for the change to Chinese, and
    // the active text is already new. Removing the choice resolves the system's en-US again.
    void scopeFollowsTheChoice()
    {
        InMemoryPreferencesStore preferences;
        LocaleNotifier notifier(preferences);
        QTRY_VERIFY(notifier.isLoaded());
        AppLocalizationScope scope(notifier, [] { return tags({"en-US"}); });
        QSignalSpy changed(&scope, &AppLocalizationScope::changed);
        QCOMPARE(mirt::platform::localized("Close", "关闭"), QStringLiteral("Close"));

        notifier.setLocale(AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(mirt::platform::localized("Close", "关闭"), QStringLiteral("关闭"));

        notifier.setLocale(std::nullopt);
        QCOMPARE(scope.resolvedLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(mirt::platform::localized("Close", "关闭"), QStringLiteral("Close"));
    }

    // With no scope alive there is nothing to find, and paired texts come out in English. The
    // inner block ends the scope, after which the widget finds nothing again. A null widget gets
    // null even while a scope lives.
    void noLocalizationOutsideAFrame()
    {
        QWidget widget;
        QVERIFY(AppLocalizations::of(&widget) == nullptr);
        QCOMPARE(mirt::platform::localized("Close", "关闭"), QStringLiteral("Close"));
        {
            InMemoryPreferencesStore preferences;
            LocaleNotifier notifier(preferences);
            AppLocalizationScope scope(notifier, [] { return tags({"zh-CN"}); });
            QVERIFY(AppLocalizations::of(&widget) != nullptr);
            QVERIFY(AppLocalizations::of(nullptr) == nullptr);
        }
        QVERIFY(AppLocalizations::of(&widget) == nullptr);
    }

    void providerBuildsTheNotifierOnThePreferenceStore()
    {
        mirt::platform::ProviderContainer container;
        container.overrideWith(
            mirt::platform::preferencesStoreProvider, [](mirt::platform::ProviderContainer&) {
                // The value is written before the store is handed over, so it is there when the
                // notifier first reads it.
                auto store = std::make_unique<InMemoryPreferencesStore>();
                store->setString(LocaleNotifier::kPreferenceKey, QStringLiteral("zh-CN"));
                return store;
            });
        auto& notifier = container.read(localeProvider);
        QTRY_VERIFY(notifier.state().has_value());
        QCOMPARE(notifier.state()->name(), QStringLiteral("zh_CN"));
    }
};

// Defines main(), so this test is a program of its own and cannot be linked with another source
// that defines one.
QTEST_MAIN(LocaleTest)
#include "locale_test.moc"
