// The property form's rows on real widgets: keys of the edit fields, commits only of changed
// text, array items, delete rules, the read-only form, the collapsed summary, guides and key
// widths, and a screenshot of a nested form in both brightnesses.

#include "platform/localized_text.h"
#include "properties/json_editor_theme.h"
#include "properties/json_node_list.h"
#include "properties/json_node_row.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_guide.h"
#include "properties/json_tree_ops.h"
#include "properties/json_type_badge.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::properties;
using nlohmann::ordered_json;

namespace {

// A form in a dialog (so that Escape reaching the dialog would close it), shown and active.
struct Form {
    // Declared ahead of the dialog on purpose of destruction order: members go in reverse, so the
    // dialog and the list inside it, which holds this controller as a raw pointer, are gone before
    // the controller is.
    std::unique_ptr<JsonTreeController> controller;
    std::unique_ptr<QDialog> dialog;
    JsonNodeList* list = nullptr;
    // Counts change notices from the export notifier. A test compares it with 0 to show that
    // nothing was committed, which the exported text alone could not tell from a commit of equal
    // text.
    int exports = 0;

    explicit Form(const char* json, bool enabled = true)
        : controller(JsonTreeController::free(ordered_json::parse(json))), dialog(std::make_unique<QDialog>())
    {
        auto* layout = new QVBoxLayout(dialog.get());
        list = new JsonNodeList(controller.get(), enabled, dialog.get());
        layout->addWidget(list);
        layout->addStretch(1);
        dialog->resize(420, 360);
        // The lambda captures this, so a Form has to stay where it was constructed.
        QObject::connect(&controller->exportNotifier(), &mirt::platform::NotifierBase::changed,
                         [this] { ++exports; });
        dialog->show();
        // QWidget::hasFocus() is true only in the active window, so without activation the focus
        // checks in the tests would time out.
        QApplication::setActiveWindow(dialog.get());
        (void)QTest::qWaitForWindowActive(dialog.get());
    }

    // Searches the rows the list holds now and compares their formatted paths, such as "tags[0]"
    // or "title". A node without a row, for example inside a collapsed container, gives an empty
    // id.
    QString idOf(const QString& path) const
    {
        for (const JsonNodeRow* row : list->rows()) {
            const auto parts = JsonTreeOps::pathPartsToNode(controller->roots(), row->node().id);
            if (parts && JsonTreeOps::formatJsonPath(*parts) == path) {
                return row->node().id;
            }
        }
        return {};
    }
    // Looks the row up afresh on each call, so after an insert or a delete the same path may name
    // another row. Tests that need one particular widget keep the pointer instead.
    JsonNodeRow* row(const QString& path) const { return list->rowFor(idOf(path)); }
    // ordered_json keeps the members in insertion order and dump() writes no spaces, so comparing
    // strings checks member order and the spelling of numbers as well as the values.
    std::string exported() const { return controller->exportNotifier().state().dump(); }
};

void focusAndWait(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

} // namespace

class JsonNodeRowTest : public QObject {
    Q_OBJECT

private slots:
    // Escape has three duties here: put back the committed text, give up the focus without a
    // commit, and keep the key press from the dialog. It is tried on a value field first and then
    // on a key field.
    void escapeRestoresWithoutCommittingAndKeepsTheDialogOpen()
    {
        Form form(R"({"title":"Hello","n":3})");
        auto* text = qobject_cast<QPlainTextEdit*>(form.row(u"title"_qs)->valueEditor());
        QVERIFY(text != nullptr);
        focusAndWait(text);
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, u"xyz"_qs);
        QCOMPARE(text->toPlainText(), u"Helloxyz"_qs);
        QTest::keyClick(text, Qt::Key_Escape);
        QCOMPARE(text->toPlainText(), u"Hello"_qs);
        QVERIFY(!text->hasFocus());
        QCOMPARE(form.exports, 0);
        // A QDialog rejects itself when an Escape press reaches it, so a dialog still visible
        // shows that the field consumed the key.
        QVERIFY(form.dialog->isVisible());
        QCOMPARE(form.exported(), std::string(R"({"title":"Hello","n":3})"));

        auto* key = form.row(u"n"_qs)->keyField();
        focusAndWait(key);
        QTest::keyClicks(key, u"um"_qs);
        QTest::keyClick(key, Qt::Key_Escape);
        QCOMPARE(key->text(), u"n"_qs);
        QVERIFY(form.dialog->isVisible());
        QCOMPARE(form.exports, 0);
    }

    void enterCommitsAndShiftEnterBreaksTheLine()
    {
        Form form(R"({"title":"a","n":1})");
        auto* text = qobject_cast<QPlainTextEdit*>(form.row(u"title"_qs)->valueEditor());
        focusAndWait(text);
        text->moveCursor(QTextCursor::End);
        // Shift+Return adds a line break and keeps the focus, so the text grows from "a" to "a\nb"
        // before the plain Return commits it and leaves the field.
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(text, u"b"_qs);
        QVERIFY(text->hasFocus());
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(!text->hasFocus());
        QCOMPARE(form.exported(), std::string(R"({"title":"a\nb","n":1})"));

        auto* number = qobject_cast<QLineEdit*>(form.row(u"n"_qs)->valueEditor());
        focusAndWait(number);
        number->selectAll();
        QTest::keyClicks(number, u"2.5"_qs);
        // Key_Enter is the keypad key and Key_Return the main one. Both have to commit, so the
        // tests use one here and the other for the text and key fields.
        QTest::keyClick(number, Qt::Key_Enter);
        QCOMPARE(form.exported(), std::string(R"({"title":"a\nb","n":2.5})"));

        auto* key = form.row(u"n"_qs)->keyField();
        focusAndWait(key);
        key->selectAll();
        // Renaming "n" to "title" would clash with its sibling. The commit is refused: the field
        // shows "n" again and the export stays as it was.
        QTest::keyClicks(key, u"title"_qs);
        QTest::keyClick(key, Qt::Key_Return);
        QCOMPARE(key->text(), u"n"_qs);
        QCOMPARE(form.exported(), std::string(R"({"title":"a\nb","n":2.5})"));
    }

    void numberFieldRefusesLetters()
    {
        Form form(R"({"n":0})");
        auto* number = qobject_cast<QLineEdit*>(form.row(u"n"_qs)->valueEditor());
        focusAndWait(number);
        number->clear();
        // The letters a and x are dropped while e stays, as it may begin an exponent: "-1a.5xe"
        // becomes "-1.5e". That is not a complete number, so Enter stores it as a string, seen by
        // the quotes in the export.
        QTest::keyClicks(number, u"-1a.5xe"_qs);
        QCOMPARE(number->text(), u"-1.5e"_qs);
        QTest::keyClick(number, Qt::Key_Enter);
        // An unfinished entry is kept as typed.
        QCOMPARE(form.exported(), std::string(R"({"n":"-1.5e"})"));
    }

    // Passing the focus through a field without typing must not commit. Otherwise null could turn
    // into an empty string, or 3.0 into 3.
    void untouchedNullStaysNull()
    {
        Form form(R"({"a":null,"r":3.0})");
        auto* value = qobject_cast<QPlainTextEdit*>(form.row(u"a"_qs)->valueEditor());
        QCOMPARE(value->placeholderText(), u"not set"_qs);
        focusAndWait(value);
        auto* real = form.row(u"r"_qs)->valueEditor();
        focusAndWait(real);
        QCOMPARE(qobject_cast<QLineEdit*>(real)->text(), u"3.0"_qs);
        real->clearFocus();
        QCOMPARE(form.exports, 0);
        QCOMPARE(form.exported(), std::string(R"({"a":null,"r":3.0})"));
    }

    // The chord first commits the pending "a!" and then inserts an empty item at index 1, which
    // moves "b" to index 2. One export check covers both steps.
    void ctrlNInsertsAnItemAfterAnArrayLeaf()
    {
        Form form(R"({"tags":["a","b"],"title":"t"})");
        auto* first = form.row(u"tags[0]"_qs)->valueEditor();
        focusAndWait(first);
        qobject_cast<QPlainTextEdit*>(first)->moveCursor(QTextCursor::End);
        QTest::keyClicks(first, u"!"_qs);
        QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(form.exported(), std::string(R"({"tags":["a!","","b"],"title":"t"})"));
        QTRY_VERIFY(form.row(u"tags[1]"_qs) != nullptr);
        // Focus is waited for because it may reach the new row only after events have run.
        QTRY_COMPARE(QApplication::focusWidget(), form.row(u"tags[1]"_qs)->valueEditor());

        // Outside an array the chord is left to the rest of the application.
        auto* title = form.row(u"title"_qs)->valueEditor();
        focusAndWait(title);
        // The event carries the text "n", so the last check would notice if the field took the
        // chord as typing. The array count of 3 shows that no item was added either.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, u"n"_qs);
        QApplication::sendEvent(title, &press);
        QCOMPARE(form.controller->roots()[0].children.size(), std::size_t{3});
        QCOMPARE(qobject_cast<QPlainTextEdit*>(title)->toPlainText(), u"t"_qs);
    }

    void onlyArrayItemCannotBeDeleted()
    {
        Form form(R"({"tags":["a"]})");
        JsonNodeRow* only = form.row(u"tags[0]"_qs);
        focusAndWait(only->valueEditor());
        QVERIFY(!only->deleteShown());
        QVERIFY(!form.controller->editSession().state()->canDelete);
        // An array item has no key to edit; a label shows its index instead.
        QVERIFY(only->keyField() == nullptr);
        QCOMPARE(only->keyLabel()->text(), u"0"_qs);

        form.controller->addArrayItem(form.idOf(u"tags"_qs));
        JsonNodeRow* again = form.row(u"tags[0]"_qs);
        // The row widget survives the insert, so the pointer taken before it is still the row of
        // tags[0].
        QCOMPARE(again, only);
        // Focus goes to the new item and back, so that tags[0] is entered anew now that the array
        // has two items and a delete is allowed.
        focusAndWait(form.row(u"tags[1]"_qs)->valueEditor());
        focusAndWait(again->valueEditor());
        QVERIFY(again->deleteShown());
        QVERIFY(form.controller->editSession().state()->canDelete);
    }

    // The field still holds uncommitted text when its node is deleted. Losing the focus on the way
    // out must not commit "typed", hence exactly one export.
    void deletingTheEditedFieldCommitsNothingMore()
    {
        Form form(R"({"a":"x","b":1})");
        JsonNodeRow* row = form.row(u"a"_qs);
        auto* text = qobject_cast<QPlainTextEdit*>(row->valueEditor());
        focusAndWait(text);
        QTest::keyClicks(text, u"typed"_qs);
        QVERIFY(row->deleteShown());
        form.controller->editSession().state()->onDelete();
        QCOMPARE(form.exported(), std::string(R"({"b":1})"));
        QCOMPARE(form.exports, 1);
        QTRY_VERIFY(form.row(u"a"_qs) == nullptr);
    }

    void disabledListIsReadOnly()
    {
        Form form(R"({"title":"x","n":1,"ok":true,"o":{"k":1}})", false);
        for (JsonNodeRow* row : form.list->rows()) {
            QVERIFY(row->keyField() == nullptr);
            QVERIFY(row->keyLabel() != nullptr);
            QVERIFY(row->deleteButton() == nullptr);
            // Value editor and chevron are checked only on rows that have them; the sample mixes
            // leaves with an object to reach both.
            if (QWidget* value = row->valueEditor()) {
                QVERIFY(!value->isEnabled());
            }
            if (row->chevron() != nullptr) {
                QVERIFY(!row->chevron()->isEnabled());
            }
        }
        auto* toggle = qobject_cast<QPushButton*>(form.row(u"ok"_qs)->valueEditor());
        QVERIFY(toggle != nullptr);
        QCOMPARE(toggle->text(), u"true"_qs);
    }

    void booleanToggleCommits()
    {
        Form form(R"({"ok":false})");
        auto* toggle = qobject_cast<QPushButton*>(form.row(u"ok"_qs)->valueEditor());
        // One click commits at once, with no Enter or loss of focus. The same button is read
        // afterwards, so the commit has to keep the widget.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(form.exported(), std::string(R"({"ok":true})"));
        QCOMPARE(toggle->text(), u"true"_qs);
        QVERIFY(toggle->hasFocus());
    }

    void collapsedContainersShowTheirCount()
    {
        Form form(R"({"o":{"a":1,"b":2,"c":3},"l":[1,2]})");
        QVERIFY(form.row(u"o"_qs)->badge() == nullptr);
        QTest::mouseClick(form.row(u"o"_qs)->chevron(), Qt::LeftButton);
        QTest::mouseClick(form.row(u"l"_qs)->chevron(), Qt::LeftButton);
        QCOMPARE(form.row(u"o"_qs)->badge()->text(), u"3 keys"_qs);
        QCOMPARE(form.row(u"l"_qs)->badge()->text(), u"2 items"_qs);
        // Only the rows of "o" and "l" remain; their three members and two items have none while
        // collapsed. Collapsing is a matter of view, so nothing is exported.
        QCOMPARE(form.list->rows().size(), 2);
        QCOMPARE(form.exports, 0);

        auto& localization = mirt::platform::ActiveLocalization::instance();
        localization.setKind(mirt::platform::LocalizationKind::Zh);
        QCOMPARE(JsonTypeBadge::text(JsonContainerKind::object, 3), u"3 个字段"_qs);
        QCOMPARE(JsonTypeBadge::text(JsonContainerKind::array, 2), u"2 项"_qs);
        // The language belongs to a shared instance, so the override is lifted before the test
        // goes on.
        localization.setKind(std::nullopt);

        QTest::mouseClick(form.row(u"o"_qs)->chevron(), Qt::LeftButton);
        QVERIFY(form.row(u"o"_qs)->badge() == nullptr);
    }

    void guidesAndKeyWidths()
    {
        QWidget context;
        const JsonEditorTheme theme(&context);
        const double column = theme.toggleWidth();
        const GuidePainter guide = JsonTreeGuide::positionedGuide(&context, 3, Qt::black);
        // Each line runs down the middle of its column: with a column of 16 the three offsets
        // would be 8, 24 and 40. Content at depth 2 starts after three columns, at 48.
        QCOMPARE(guide.lineOffsets(), (std::vector<double>{column / 2, column * 1.5, column * 2.5}));
        QVERIFY(JsonTreeGuide::positionedGuide(&context, 0, Qt::black).lineOffsets().empty());
        QCOMPARE(JsonTreeGuide::rowContentLeftPadding(&context, 2), 3 * column);

        // An empty key still gets the width of one character plus two scale units, and 80 wide
        // letters stop at the maximum. Between these limits the width grows with the text.
        QCOMPARE(theme.keyColumnWidth(QString()), theme.charWidth() + 2 * theme.scale());
        QCOMPARE(theme.keyColumnWidth(QString(80, u'w')), theme.keyMaxWidth());
        QVERIFY(theme.keyColumnWidth(u"ab"_qs) < theme.keyColumnWidth(u"abcdef"_qs));
    }

    void screenshotOfANestedForm()
    {
        using namespace mirt::ui_kit;
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            // The style is applied before the form is built, so its widgets are created under the
            // theme being pictured.
            AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(
                AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14)));
            Form form(R"({"title":"Weekly review","count":3,"draft":false,"rating":4.5,"note":null,
                         "tags":["work","plans"],"author":{"name":"Li Wei","links":{"site":"example.org"}},
                         "meta":{"a":1,"b":2,"c":3}})");
            // The collapsed "meta" puts a badge into the picture, and the pointer over tags[1] its
            // hover state. The wait lets both be painted before the grab.
            QTest::mouseClick(form.row(u"meta"_qs)->chevron(), Qt::LeftButton);
            QTest::mouseMove(form.row(u"tags[1]"_qs));
            QTest::qWait(200);
            const QString path = u"/tmp/property-form-%1.png"_qs.arg(
                brightness == AppBrightness::dark ? u"dark"_qs : u"light"_qs);
            // Only the saving is checked; the two pictures are for a person to look at, and a
            // later run overwrites them.
            QVERIFY(form.dialog->grab().save(path));
        }
        // The style is application-wide, so the fallback theme is put back after the loop.
        AppStyle::apply(AppThemeNotifier::fallback());
    }
};

QTEST_MAIN(JsonNodeRowTest)
#include "json_node_row_test.moc"
