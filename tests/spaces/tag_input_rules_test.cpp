// The chip tag editor's decisions without a window: additions, edits and removals of chips,
// the comma, the pending text, and the exact refusal texts in both languages.

#include "spaces/tag_input_rules.h"

#include <QTest>

using namespace mirt::spaces;
using mirt::platform::LocalizationKind;
using Outcome = TagInputRules::Outcome;
using OptionalText = std::optional<QString>;
using OptionalTags = std::optional<QStringList>;

// The data tables below pass optionals through Qt's metatype system, so the types are declared to
// it here, outside any namespace as the macro requires.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalTags)

namespace {

// The tables state their messages in English; only the test of the messages themselves also uses
// the Chinese kinds.
constexpr auto kEn = LocalizationKind::EnUs;

} // namespace

// Calls the rules with plain values and compares what they return, so no case depends on an
// earlier one.
class TagInputRulesTest : public QObject {
    Q_OBJECT

private slots:
    void messagesInBothLanguages()
    {
        QCOMPARE(TagInputRules::invalidMessage("a b", kEn),
                 QStringLiteral("Invalid tag format: \"a b\""));
        QCOMPARE(TagInputRules::maximumMessage(10, kEn), QStringLiteral("Maximum 10 tags allowed"));
        QCOMPARE(TagInputRules::duplicateMessage("work", kEn),
                 QStringLiteral("Tag \"work\" already exists"));
        // Zh and ZhCn are both used among these checks, and both must give the Chinese wording.
        QCOMPARE(TagInputRules::invalidMessage("a b", LocalizationKind::Zh),
                 QStringLiteral("标签格式无效: \"a b\""));
        QCOMPARE(TagInputRules::maximumMessage(10, LocalizationKind::ZhCn),
                 QStringLiteral("最多只能添加 10 个标签"));
        QCOMPARE(TagInputRules::duplicateMessage("work", LocalizationKind::Zh),
                 QStringLiteral("标签 \"work\" 已存在"));
    }

    // The two result columns form three answers: a list without a message is a change, a message
    // without a list is a refusal, and neither means that nothing happens.
    void addTag_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxTags");
        QTest::addColumn<OptionalTags>("result");
        QTest::addColumn<OptionalText>("message");
        // Left empty on purpose: no new list, as opposed to a list with no tags in it.
        const OptionalTags unchanged;
        const OptionalText silent;
        QTest::newRow("trimmed and appended")
            << QStringList{"a"} << "  b/c " << 10 << OptionalTags({"a", "b/c"}) << silent;
        // Comparison respects letter case, so "Work" can stand beside "work".
        QTest::newRow("letter case makes another tag")
            << QStringList{"work"} << "Work" << 10 << OptionalTags({"work", "Work"}) << silent;
        // "work/" and "work" have the same normal form and count as duplicates. The message quotes
        // the text as typed, not the chip already there.
        QTest::newRow("same tag in normal form")
            << QStringList{"work/"} << "work" << 10 << unchanged
            << OptionalText("Tag \"work\" already exists");
        QTest::newRow("a catalogue path with a space")
            << QStringList{} << "a b" << 10 << unchanged
            << OptionalText("Invalid tag format: \"a b\"");
        // One tag with a limit of one leaves no room, even for a valid new tag.
        QTest::newRow("full editor")
            << QStringList{"x"} << "y" << 1 << unchanged << OptionalText("Maximum 1 tags allowed");
        // Both reasons to refuse apply here, and only the one about the format is reported.
        QTest::newRow("invalid is told before full") << QStringList{"x"} << "/y" << 1 << unchanged
                                                     << OptionalText("Invalid tag format: \"/y\"");
    }

    void addTag()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, text);
        QFETCH(int, maxTags);
        QFETCH(OptionalTags, result);
        QFETCH(OptionalText, message);
        // Compares list and message as one outcome, so a correct refusal with a stray list would
        // fail too.
        QCOMPARE(TagInputRules::addTag(tags, text, maxTags, kEn), (Outcome{result, message}));
    }

    // The indexes refer to the chips a, b and c that commitEdit() always passes.
    void commitEdit_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalTags>("result");
        QTest::addColumn<OptionalText>("message");
        const OptionalTags unchanged;
        const OptionalText silent;
        // Text made of spaces counts as empty once trimmed, so chip b goes away without a message.
        QTest::newRow("empty removes the chip") << 1 << "  " << OptionalTags({"a", "c"}) << silent;
        QTest::newRow("another chip's text")
            << 1 << "c" << unchanged << OptionalText("Tag \"c\" already exists");
        // The chip being edited must not be counted as its own duplicate, even when spaces
        // surround its text.
        QTest::newRow("its own text again changes nothing") << 1 << " b " << unchanged << silent;
        // A change of letter case alone is a real edit, and the chip keeps its place between a and
        // c.
        QTest::newRow("replaced in place") << 1 << "B" << OptionalTags({"a", "B", "c"}) << silent;
        QTest::newRow("invalid keeps the chip")
            << 1 << "b//x" << unchanged << OptionalText("Invalid tag format: \"b//x\"");
        // The last valid index is 2. An index beyond it is ignored without a message.
        QTest::newRow("an index past the list") << 3 << "z" << unchanged << silent;
    }

    void commitEdit()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(OptionalTags, result);
        QFETCH(OptionalText, message);
        QCOMPARE(TagInputRules::commitEdit({"a", "b", "c"}, index, text, kEn),
                 (Outcome{result, message}));
    }

    void removingKeepsTheSameChipInEdit()
    {
        const QStringList tags{"a", "b", "c"};
        using Removal = TagInputRules::Removal;
        // The chip in edit is c at index 2. Removing a in front of it moves c to index 1, and the
        // edit index follows.
        QCOMPARE(TagInputRules::removeTagAt(tags, 0, 2), (Removal{{"b", "c"}, 1}));
        // Removing a chip behind the one in edit leaves the edit index alone.
        QCOMPARE(TagInputRules::removeTagAt(tags, 2, 0), (Removal{{"a", "b"}, 0}));
        // If the removed chip is the one in edit, editing ends; the index does not pass to its
        // neighbour.
        QCOMPARE(TagInputRules::removeTagAt(tags, 1, 1), (Removal{{"a", "c"}, std::nullopt}));
        QCOMPARE(TagInputRules::removeTagAt(tags, 1, std::nullopt),
                 (Removal{{"a", "c"}, std::nullopt}));
        // Index 3 is past the end, which gives no result at all and not an unchanged list.
        QVERIFY(!TagInputRules::removeTagAt(tags, 3, std::nullopt));
    }

    // Where no split is expected, the tag and remaining columns are only placeholders and are not
    // compared.
    void comma_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("splits");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("a comma after a tag adds it") << "a," << true << "a"
                                                     << "";
        // There is no tag before this comma, so the text is left as it is.
        QTest::newRow("a leading comma adds nothing") << ",a" << false << ""
                                                      << "";
        // Only the first comma splits. The rest loses its leading space but keeps its inner one
        // and the second comma, giving "b ,c".
        QTest::newRow("a paste adds only the first") << "a, b ,c" << true << "a"
                                                     << "b ,c";
        QTest::newRow("no comma") << "a b" << false << ""
                                  << "";
    }

    void comma()
    {
        QFETCH(QString, text);
        QFETCH(bool, splits);
        QFETCH(QString, tag);
        QFETCH(QString, remaining);
        const auto split = TagInputRules::splitAtComma(text);
        QCOMPARE(split.has_value(), splits);
        // The parts are compared only if there was a split, since an empty optional has nothing to
        // read.
        if (split) {
            QCOMPARE(*split, (TagInputRules::CommaSplit{tag, remaining}));
        }
    }

    void pendingText()
    {
        // An empty field is not marked as wrong, although it holds no valid tag either.
        QVERIFY(!TagInputRules::isMarkedInvalid(""));
        QVERIFY(TagInputRules::isMarkedInvalid("a b"));
        // Surrounding spaces are ignored when the text is judged; the space inside "a b" is what
        // makes that one invalid.
        QVERIFY(!TagInputRules::isMarkedInvalid(" a "));
        QCOMPARE(TagInputRules::peekPendingValidTag(" a ", false), OptionalText("a"));
        // The same valid text gives nothing when the second argument is true.
        QCOMPARE(TagInputRules::peekPendingValidTag("a", true), OptionalText());
        QCOMPARE(TagInputRules::peekPendingValidTag("a b", false), OptionalText());
        // Blank text is not an error, but there is no tag to hand over.
        QCOMPARE(TagInputRules::peekPendingValidTag("  ", false), OptionalText());
    }

    void newTagFieldShowsOnlyWithRoom()
    {
        // One tag with a limit of one fills the editor, while none of one leaves room.
        QVERIFY(!TagInputRules::showsNewTagField(true, 1, 1, false));
        QVERIFY(TagInputRules::showsNewTagField(true, 0, 1, false));
        // Room alone is not enough: the field is also hidden when the last argument is true or the
        // first is false, even with 0 of 10 tags.
        QVERIFY(!TagInputRules::showsNewTagField(true, 0, 10, true));
        QVERIFY(!TagInputRules::showsNewTagField(false, 0, 10, false));
    }
};

// These rules need no window, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TagInputRulesTest)
#include "tag_input_rules_test.moc"
