// What the space forms decide without a window: the space name rule with its input limit, and
// the space choice lists of the note, site and exchange forms.

#include "platform/localized_text.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/space_name_rule.h"

#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::SpaceItem;
using mirt::platform::LocalizationKind;
using OptionalText = std::optional<QString>;

// Lets std::optional<QString> be a column type for QFETCH. The macro must stand outside any
// namespace.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Expected for both languages, so the table names it in the English and the Chinese column alike.
const QString kCharacterMessage = QStringLiteral(
    "目录名称只能包含中英文、数字、空格、点号、下划线和连字符，且首字符必须是字母或数字");

// Builds a list as the core would deliver it, in the given order, with a note count of 0 for each
// space, since the entries under test are made from id and name.
SpaceListWithCountOut spaces(std::initializer_list<std::pair<const char*, const char*>> items)
{
    SpaceListWithCountOut list;
    for (const auto& [id, name] : items) {
        list.spaces.push_back({SpaceItem{QString::fromUtf8(id), QString::fromUtf8(name)}, 0});
    }
    return list;
}

// Values and labels are compared as separate lists, so that a failure shows whether the stored id
// or the visible text is wrong.
QStringList valuesOf(const SpaceDropdownEntries& entries)
{
    QStringList values;
    for (const SpaceDropdownEntry& entry : entries) {
        values << entry.value;
    }
    return values;
}

QStringList labelsOf(const SpaceDropdownEntries& entries)
{
    QStringList labels;
    for (const SpaceDropdownEntry& entry : entries) {
        labels << entry.label;
    }
    return labels;
}

} // namespace

// Plain functions are tested here, with no widgets and no core. The name rule has two parts that
// count differently: check judges a finished name after trimming, and limitEdit cuts an edit as it
// happens. The dropdown tests build the choices for a form and then ask what a stored value
// becomes among them.
class SpaceFormsTest : public QObject {
    Q_OBJECT

private slots:
    void nameRule_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        // An empty expected message means that the name is accepted.
        const QString valid;
        QTest::newRow("spaces at both ends are not part of the name")
            << "  a b  " << valid << valid;
        // An underscore may begin a name, while the dot and the hyphen in the rows below may not,
        // although all three are allowed further in.
        QTest::newRow("begins with _") << "_x" << valid << valid;
        QTest::newRow("ideographs with ASCII, space and dot") << "工作 Notes.1" << valid << valid;
        QTest::newRow("tab and no-break space inside") << "a\tb\u00a0c" << valid << valid;
        QTest::newRow("ideographic space and byte order mark inside")
            << "a\u3000b\ufeffc" << valid << valid;
        QTest::newRow("begins with .") << ".a" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("begins with -") << "-a" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("slash") << "a/b" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("hash") << "a#b" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("accented Latin letter") << "é" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("Japanese kana") << "カナ" << kCharacterMessage << kCharacterMessage;
        // U+9FA5 is the last ideograph accepted, and this is the code point right after it.
        QTest::newRow("ideograph past U+9FA5")
            << "\u9fa6" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("emoji") << "a\U0001F600" << kCharacterMessage << kCharacterMessage;
        // QChar::isSpace counts U+0085 as white space but the rule does not, so that call cannot
        // replace the rule's own set.
        QTest::newRow("next line is no white space inside")
            << "a\u0085b" << kCharacterMessage << kCharacterMessage;
        QTest::newRow("only white space") << "   "
                                          << "Space name cannot be empty"
                                          << "空间名称不能为空";
        // Trimming has to remove the byte order mark as well, which QString::trimmed would leave
        // in place.
        QTest::newRow("only no-break spaces and a byte order mark") << "\u00a0\ufeff\u2028"
                                                                    << "Space name cannot be empty"
                                                                    << "空间名称不能为空";
        QTest::newRow("50 code units") << QString(50, u'a') << valid << valid;
        // The input has 54 code units, but the length is taken after trimming, so 50 remain and
        // the name passes.
        QTest::newRow("50 code units between spaces")
            << "  " + QString(50, u'a') + "  " << valid << valid;
        // Each pair is a letter with a combining accent: 26 visible characters but 52 code units,
        // and check counts the code units. The message expected is the one about length, so that
        // test comes ahead of the one for characters.
        QTest::newRow("26 characters of 52 code units")
            << QString("e\u0301").repeated(26) << "Space name cannot exceed 50 characters"
            << "空间名称不能超过50个字符";
    }

    void nameRule()
    {
        QFETCH(QString, input);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        const std::optional<SpaceNameRule::Problem> problem = SpaceNameRule::check(input);
        // Ties the two together: a problem must be reported exactly when the table holds a
        // message.
        QCOMPARE(problem.has_value(), !english.isEmpty());
        if (problem) {
            QCOMPARE(SpaceNameRule::message(*problem, LocalizationKind::EnUs), english);
            QCOMPARE(SpaceNameRule::message(*problem, LocalizationKind::ZhCn), chinese);
            // validateName takes no language and answers with the English text, or with nullopt
            // for a valid name.
            QCOMPARE(SpaceNameRule::validateName(input), OptionalText(english));
        } else {
            QCOMPARE(SpaceNameRule::validateName(input), OptionalText());
        }
    }

    void validNameIsHandedOnTrimmed()
    {
        QCOMPARE(SpaceNameRule::trimmed(QStringLiteral("  a b  ")), QStringLiteral("a b"));
        // The characters removed at the ends are the rule's own white space, including the byte
        // order mark and the ideographic space.
        QCOMPARE(SpaceNameRule::trimmed(QStringLiteral("\ufeff\u00a0x\u3000")),
                 QStringLiteral("x"));
    }

    // Here before is the text ahead of the edit, after is what the edit would make of it, and kept
    // is what the field ends up with.
    void inputLimitCountsCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("kept");
        const QString fifty(50, u'a');
        QTest::newRow("the 50th character is typed") << QString(49, u'a') << fifty << fifty;
        QTest::newRow("a 51st typed at the end is refused") << fifty << fifty + "b" << fifty;
        // Cutting to the first 50 would give "b" and 49 letters, pushing out the last one. A text
        // that is already full must therefore stay as it was.
        QTest::newRow("a 51st typed in the middle is refused") << fifty << "b" + fifty << fifty;
        // With room left the overflow is cut instead: 40 letters are there, 20 are pasted, and the
        // first 10 of those fit.
        QTest::newRow("a paste that overflows keeps the first 50")
            << QString(40, u'a') << QString(40, u'a') + QString(20, u'b')
            << QString(40, u'a') + QString(10, u'b');
        // 2 + 48 + 1 makes 51, so the last space is cut. Unlike check, the input limit does not
        // trim first.
        QTest::newRow("spaces at the ends count")
            << QString(48, u'a') << "  " + QString(48, u'a') + " "
            << "  " + QString(48, u'a');
        // 51 code units but 50 characters. The field lets this through because it counts what the
        // user sees as one character.
        QTest::newRow("a combining accent is part of its character")
            << QString(49, u'a') << QString(49, u'a') + "e\u0301" << QString(49, u'a') + "e\u0301";
        // An emoji is two code units in a QString. The first one is the 50th character and stays
        // whole, and the second is dropped whole.
        QTest::newRow("a pasted emoji is never cut in half")
            << QString(49, u'a') << QString(49, u'a') + "\U0001F600\U0001F600"
            << QString(49, u'a') + "\U0001F600";
    }

    void inputLimitCountsCharacters()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, kept);
        QCOMPARE(SpaceNameRule::limitEdit(before, after), kept);
    }

    void noteEditorEntries()
    {
        const SpaceListWithCountOut list = spaces({{"s1", "Work"}, {"s2", "Home"}});
        const SpaceDropdownEntries entries =
            AppSpaceDropdownEntries::forNoteEditor(LocalizationKind::En, list);
        // The inbox comes first and has the empty string as its value; the spaces follow in list
        // order.
        QCOMPARE(valuesOf(entries), (QStringList{"", "s1", "s2"}));
        QCOMPARE(labelsOf(entries), (QStringList{"Inbox", "Work", "Home"}));
        // The inbox label is translated, while the names of the spaces come from the list as they
        // are.
        QCOMPARE(
            labelsOf(AppSpaceDropdownEntries::forNoteEditor(LocalizationKind::Zh, list)).first(),
            QStringLiteral("收件箱"));
    }

    // A note may refer to a space that is no longer in the list. The form then gets an extra entry
    // for it, so that opening the note does not silently move it to the inbox.
    void orphanedSpaceKeepsShowing()
    {
        const SpaceListWithCountOut list = spaces({{"s1", "Work"}});
        const QString orphan = QStringLiteral("abcdefghij");
        const SpaceDropdownEntries withCurrent =
            AppSpaceDropdownEntries::forNoteEditorWithCurrent(orphan, LocalizationKind::En, list);
        // The extra entry goes last, after the listed spaces, and keeps the full id as its value.
        QCOMPARE(valuesOf(withCurrent), (QStringList{"", "s1", orphan}));
        // With no name to show, the label is made from the first eight characters of the id:
        // "abcdefghij" gives "space-abcdefgh". A shorter id is used whole.
        QCOMPARE(withCurrent.last().label, QStringLiteral("space-abcdefgh"));
        QCOMPARE(AppSpaceDropdownEntries::coerceNoteEditorSpaceId(orphan, withCurrent), orphan);
        // The site form offers no such entry: it shows the inbox.
        QCOMPARE(AppSpaceDropdownEntries::coerceNoteEditorSpaceId(
                     orphan, AppSpaceDropdownEntries::forNoteEditor(LocalizationKind::En, list)),
                 QString());
        // A listed space or the inbox adds nothing.
        QCOMPARE(AppSpaceDropdownEntries::forNoteEditorWithCurrent(QStringLiteral("INBOX"),
                                                                   LocalizationKind::En, list)
                     .size(),
                 2);
        QCOMPARE(AppSpaceDropdownEntries::orphanedSpaceLabel(QStringLiteral("short")),
                 QStringLiteral("space-short"));
        // With no entries there is nothing to compare with, so the id is kept and not reset to the
        // inbox.
        QCOMPARE(AppSpaceDropdownEntries::coerceNoteEditorSpaceId(orphan, {}), orphan);
    }

    // The inbox has two forms: the empty string in the editor's list and nullopt towards the core.
    // A missing id, an empty one and "inbox" in mixed or capital letters all lead to it.
    void noteEditorIds_data()
    {
        QTest::addColumn<OptionalText>("id");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<OptionalText>("forApi");
        QTest::newRow("none") << OptionalText() << QString() << OptionalText();
        QTest::newRow("empty text") << OptionalText("") << QString() << OptionalText();
        QTest::newRow("inbox in capitals") << OptionalText("INBOX") << QString() << OptionalText();
        QTest::newRow("Inbox") << OptionalText("Inbox") << QString() << OptionalText();
        // "trash" passes through both conversions like an ordinary space id, so a caller must deal
        // with it beforehand.
        QTest::newRow("trash is not mapped")
            << OptionalText("trash") << QString("trash") << OptionalText("trash");
        QTest::newRow("a space id") << OptionalText("s1") << QString("s1") << OptionalText("s1");
    }

    void noteEditorIds()
    {
        QFETCH(OptionalText, id);
        QFETCH(QString, normalized);
        QFETCH(OptionalText, forApi);
        QCOMPARE(AppSpaceDropdownEntries::normalizeNoteEditorSpaceId(id), normalized);
        QCOMPARE(AppSpaceDropdownEntries::noteEditorSpaceIdForApi(id), forApi);
    }

    // The exchange forms need a choice besides the inbox, "all" for the export and "unset" for the
    // import. Both it and the inbox are therefore marked by reserved tokens and not by an empty
    // value.
    void exchangeEntriesAndFallbacks()
    {
        const SpaceListWithCountOut list = spaces({{"s1", "Work"}});
        const SpaceDropdownEntries exportEntries =
            AppSpaceDropdownEntries::forExchangeExport(LocalizationKind::En, list);
        // The two fixed entries come before the spaces, with the choice that applies no space at
        // the head, where it is also the fallback.
        QCOMPARE(valuesOf(exportEntries),
                 (QStringList{"__exchange_export_all__", "__exchange_inbox__", "s1"}));
        QCOMPARE(labelsOf(exportEntries), (QStringList{"All (no space filter)", "Inbox", "Work"}));
        const SpaceDropdownEntries importEntries =
            AppSpaceDropdownEntries::forExchangeImport(LocalizationKind::ZhCn, list);
        QCOMPARE(valuesOf(importEntries),
                 (QStringList{"__exchange_import_unset__", "__exchange_inbox__", "s1"}));
        QCOMPARE(labelsOf(importEntries), (QStringList{"未指定", "收件箱", "Work"}));
        QCOMPARE(labelsOf(AppSpaceDropdownEntries::forExchangeExport(LocalizationKind::Zh, list))
                     .first(),
                 QStringLiteral("全部（不按空间）"));

        const QString deleted = QStringLiteral("gone");
        // A token that is not among the entries falls back according to the mode: to all spaces
        // for the export, and to unset for the import below.
        QCOMPARE(AppSpaceDropdownEntries::coerceExchangeToken(
                     exportEntries, ExchangeSpaceFieldMode::exportFilter, deleted),
                 QStringLiteral("__exchange_export_all__"));
        QCOMPARE(AppSpaceDropdownEntries::coerceExchangeToken(
                     importEntries, ExchangeSpaceFieldMode::importDefault, deleted),
                 QStringLiteral("__exchange_import_unset__"));
        QCOMPARE(AppSpaceDropdownEntries::coerceExchangeToken(
                     importEntries, ExchangeSpaceFieldMode::importDefault, QStringLiteral("s1")),
                 QStringLiteral("s1"));
        // As with the note editor, an empty list leaves the token alone, so a stored choice is not
        // dropped when there are no entries to check it against.
        QCOMPARE(AppSpaceDropdownEntries::coerceExchangeToken(
                     {}, ExchangeSpaceFieldMode::exportFilter, deleted),
                 deleted);
    }
};

// Runs with a QCoreApplication, which is enough as no widget is made; a test that needs one would
// have to use QTEST_MAIN.
QTEST_GUILESS_MAIN(SpaceFormsTest)
#include "space_forms_test.moc"
