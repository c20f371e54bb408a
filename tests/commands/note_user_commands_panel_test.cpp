// The user-commands panel: spinner, failure and empty texts, numbered cards with plain-text
// titles, the expand button only for a description that overflows, and a click that runs.

#include "../core_bridge/await_task.h"
#include "commands/note_user_commands_panel.h"
#include "commands/user_script_command_list.h"
#include "ui_kit/app_progress_ring.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using mirt::commands::NoteUserCommandsPanel;
using mirt::commands::UserScriptCommand;
using mirt::commands::UserScriptCommandList;

namespace {

// The list is captured by value, so the loader does not depend on the caller's temporary.
UserScriptCommandList::Loader answering(QList<UserScriptCommand> commands)
{
    return [commands]() -> QCoro::Task<QList<UserScriptCommand>> { co_return commands; };
}

// Returns the texts in the order findChildren() gives, which the tests use as the order of the
// cards.
QStringList labelTexts(const QWidget& panel, const QString& name)
{
    QStringList out;
    for (const QLabel* label : panel.findChildren<QLabel*>(name))
        out << label->text();
    return out;
}

} // namespace

class NoteUserCommandsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void spinnerThenEmptyHint()
    {
        UserScriptCommandList list;
        NoteUserCommandsPanel panel(list, {});
        // Checked before load() is called: a list that has not been loaded yet already shows the
        // spinner.
        QVERIFY(panel.findChild<mirt::ui_kit::AppProgressRing*>() != nullptr);
        list.load(answering({}));
        QTRY_COMPARE(labelTexts(panel, "userCommandsMessage"),
                     QStringList{u"暂无用户命令，可在设置中添加自定义命令。"_qs});
    }

    void failureShowsItsText()
    {
        UserScriptCommandList list;
        NoteUserCommandsPanel panel(list, {});
        list.load([]() -> QCoro::Task<QList<UserScriptCommand>> {
            // The co_return after it is never reached, but it makes the lambda a coroutine. The
            // exception therefore travels in the task to whoever awaits it instead of leaving the
            // call directly.
            throw std::runtime_error("Error(bad yaml)");
            co_return {};
        });
        QTRY_COMPARE(labelTexts(panel, "userCommandsMessage"),
                     QStringList{u"加载用户命令失败：Error(bad yaml)"_qs});
    }

    void numberedCardsExpandOnlyWhenTheDescriptionOverflows()
    {
        UserScriptCommandList list;
        QStringList ran;
        NoteUserCommandsPanel panel(list, [&ran](const QString& script) { ran << script; });
        // Whether a description overflows depends on the width it is laid out in, so the panel
        // gets a fixed size and is shown before the list loads.
        panel.resize(360, 500);
        panel.show();
        // Sixty words make 299 characters after trimming, far more than " fits ".
        const QString longText = QStringLiteral("word ").repeated(60).trimmed();
        // The fields are id, title, description and script. The four descriptions are empty,
        // blank, short and long.
        list.load(answering({{u"a"_qs, u"<b>Bold</b>"_qs, QString(), u"s1"_qs},
                             {u"b"_qs, u"Blank"_qs, u"   "_qs, u"s2"_qs},
                             {u"c"_qs, u"Short"_qs, u" fits "_qs, u"s3"_qs},
                             {u"d"_qs, u"Long"_qs, longText, u"s4"_qs}}));
        QTRY_COMPARE(labelTexts(panel, "userCommandBadge"),
                     (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}));
        // Titles are plain text; blank descriptions show no row.
        QCOMPARE(labelTexts(panel, "userCommandTitle").first(), u"<b>Bold</b>"_qs);
        // The empty description and the one of three spaces are dropped, which leaves two of four;
        // " fits " is shown trimmed.
        QCOMPARE(labelTexts(panel, "userCommandDescription").size(), 2);
        QCOMPARE(labelTexts(panel, "userCommandDescription").first(), u"fits"_qs);
        const auto buttons = panel.findChildren<QToolButton*>("userCommandExpand");
        QCOMPARE(buttons.size(), 1);
        const QString collapsed = labelTexts(panel, "userCommandDescription").last();
        // The collapsed text is cut and ends in an ellipsis, so it differs from the full text
        // expected after the click.
        QVERIFY(collapsed.endsWith(QChar(0x2026)));
        buttons.first()->click();
        // The labels are looked up anew on each try, so the check also holds if expanding replaces
        // them.
        QTRY_COMPARE(labelTexts(panel, "userCommandDescription").last(), longText);
        QCOMPARE(panel.expandedIds(), QSet<QString>{u"d"_qs});

        // Index 2 is the third card, reached as the parent of its title. The click lands near the
        // card's corner, away from the title.
        auto* card = panel.findChildren<QLabel*>("userCommandTitle").at(2)->parentWidget();
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
        // One entry also proves that the expand button did not run the fourth card's script.
        QCOMPARE(ran, QStringList{u"s3"_qs});
        if (const QString dir = qEnvironmentVariable("MIRT_SHOT_DIR"); !dir.isEmpty())
            panel.grab().save(dir + QStringLiteral("/note_user_commands_panel.png"));
    }
};

QTEST_MAIN(NoteUserCommandsPanelTest)
#include "note_user_commands_panel_test.moc"
