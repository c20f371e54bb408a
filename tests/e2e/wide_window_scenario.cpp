// The wide window's finer points: the editor's note-edge keys and pictures in a row, the keys
// after the picture dialog and after a note opened from the list, a click under the YAML text,
// the chord recorder over a one-row palette, the outline drawer's keys, and the share entries
// of the preview of a note that was new when it opened. The narrow run takes each step's narrow
// counterpart.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "commands/command_palette_display_row.h"
#include "commands/command_palette_list_model.h"
#include "commands/command_palette_row_delegate.h"
#include "editor/note_editor_save_button.h"
#include "editor/note_editor_title_bar.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_tools/assets/insert_image_dialog.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "main_window.h"
#include "notes/note_list_view.h"
#include "preview/note_outline_list_tile.h"
#include "preview/note_preview_screen.h"
#include "preview/pdf_export_route_screen.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_yaml_source_editor.h"
#include "properties/note_editor_properties.h"
#include "properties/note_editor_properties_panel.h"
#include "properties/note_meta_section.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QPointer>
#include <QFile>
#include <QDir>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QPushButton>
#include <QToolButton>

using mirt::preview::NotePreviewScreen;

namespace {

QString manyLines(int count)
{
    QString text;
    for (int line = 1; line <= count; ++line)
        text += QStringLiteral("Line %1 of a note longer than the window\n").arg(line);
    return text;
}


void saveWide(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"), 30000);
}

// The row of the note list showing the note `title`; -1 when none does.
int listRowOf(E2eDriver& driver, const QString& title)
{
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    const QAbstractItemModel* model = list->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::DisplayRole).toString() == title)
            return row;
    return -1;
}

// The chord a user gave the picture dialog in their chord file (narrow windows have no
// formatting row).
const QString kPictureChord = QStringLiteral("Ctrl+Alt+I");

// Back from a narrow window's note page to the list.
void leaveNotePage(E2eDriver& driver)
{
    const auto back = driver.visible<QWidget>(
        [](QWidget* w) { return w->objectName() == QLatin1String("NoteDetailBack"); });
    if (back.isEmpty())
        return;
    driver.click(back.first());
    driver.waitFor([&] { return driver.visible<mirt::engine::CodeField>().isEmpty(); },
                   QStringLiteral("the note page to close"));
}

// Whether the command palette is shown.
bool paletteShown(E2eDriver& driver)
{
    return !driver
                .visible<QWidget>([](QWidget* w) {
                    return w->objectName() == QLatin1String("command-palette");
                })
                .isEmpty();
}

// A click where a hand would make it: on the window's innermost widget under the point (a
// scroll area's viewport, not its frame, which Qt hands no presses to).
void clickOver(E2eDriver& driver, QWidget* widget, QPoint at)
{
    driver.clickAt(widget->mapTo(&driver.window(), at));
}

} // namespace

// Ctrl+Home and Ctrl+End reach the note's start and end, not the shown page's; two pictures
// pasted one after the other stand in paragraphs of their own.
E2E_STAGE("wide_editor_edges")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    const QString text = manyLines(120);
    driver.paste(text);
    driver.waitFor([&] { return driver.editorText() == text; }, QStringLiteral("the long paste"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Home")));
    driver.settle(300);
    driver.shot(QStringLiteral("ctrl-home"));
    E2E_CHECK(field->selection().extentIndex == 0 && field->selection().extentOffset == 0,
              QStringLiteral("Ctrl+Home puts the caret at the note's start (line %1)")
                  .arg(field->selection().extentIndex));
    E2E_CHECK(field->scroller().firstVisibleLineIndex() == 0,
              "Ctrl+Home shows the note's first line");
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.settle(300);
    driver.shot(QStringLiteral("ctrl-end"));
    E2E_CHECK(field->selection().extentIndex == 120,
              QStringLiteral("Ctrl+End puts the caret at the note's end (line %1)")
                  .arg(field->selection().extentIndex));

    // Two pictures in a row, each on a line of its own.
    driver.type(QStringLiteral("Pictures:"));
    for (const QColor& colour : {QColor(Qt::darkCyan), QColor(Qt::darkMagenta)}) {
        const int before = int(driver.editorText().count(QStringLiteral("![")));
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), onePicture(colour, 40, 24));
        driver.setClipboard(mime);
        driver.press(QKeySequence(QStringLiteral("Ctrl+V")));
        driver.waitFor(
            [&] { return int(driver.editorText().count(QStringLiteral("!["))) == before + 1; },
            QStringLiteral("the pasted picture's link"));
    }
    driver.shot(QStringLiteral("pictures"));
    const QStringList lines = driver.editorText().split(QLatin1Char('\n'));
    const int pictureLines = int(std::count_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("![")) && l.count(QStringLiteral("![")) == 1;
    }));
    E2E_CHECK(pictureLines == 2, QStringLiteral("each picture on a line of its own: %1")
                                     .arg(oneLine(driver.editorText().right(200))));
}

// The picture dialog opened from the formatting row and confirmed: the next keys go on after
// the inserted link.
E2E_STAGE("wide_picture_dialog_keys")
{
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("Sky\n"));
    // A narrow window has no formatting row: the user's own chord opens the dialog there.
    if (driver.variant().narrow())
        driver.press(QKeySequence(kPictureChord));
    else
        driver.click(driver.findButton(QStringLiteral("Image")));
    auto* dialog = driver.find<mirt::editor_tools::InsertImageDialog>(
        {}, QStringLiteral("the picture dialog"));
    driver.waitFor([&] { return E2eDriver::holdsFocus(dialog->addressField()); },
                   QStringLiteral("the address field's caret"));
    driver.type(QStringLiteral("https://example.org/sky.png"));
    driver.click(dialog->descriptionField());
    driver.type(QStringLiteral("Blue"));
    driver.click(dialog->okButton());
    driver.type(QStringLiteral(" after"));
    driver.shot(QStringLiteral("picture-inserted"));
    E2E_CHECK(driver.editorText().endsWith(
                  QStringLiteral("![Blue](https://example.org/sky.png) after")),
              QStringLiteral("keys after the dialog follow the link: %1")
                  .arg(oneLine(driver.editorText())));
}

// A note opened from the list by a click or by Return: the list keeps the keyboard for its walk,
// and Ctrl+End takes the note's caret to its end, where the next keys go.
E2E_STAGE("wide_list_open_keys")
{
    driver.launch();
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")}) {
        newNote(driver);
        driver.paste(title + QStringLiteral("\n") + manyLines(60));
        saveWide(driver);
    }
    const auto opens = [&](const QString& title) {
        driver.waitFor([&] { return driver.editorText().startsWith(title + QStringLiteral("\n")); },
                       QStringLiteral("the note \"%1\" to open").arg(title));
        driver.settle(300);
    };
    const auto endTakesTheKeys = [&](const QString& letter, const QString& how) {
        driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
        driver.type(letter);
        mirt::engine::CodeField* field = driver.editor();
        driver.shot(QStringLiteral("end-after-") + letter);
        const int lastLine = int(driver.editorText().count(QLatin1Char('\n')));
        E2E_CHECK(field->selection().extentIndex == lastLine &&
                      driver.editorText().endsWith(letter),
                  QStringLiteral("Ctrl+End after %1 puts the caret and the keys at the note's end "
                                 "(line %2): %3")
                      .arg(how)
                      .arg(field->selection().extentIndex)
                      .arg(oneLine(driver.editorText().right(120))));
    };

    if (driver.variant().narrow()) {
        // The note page shows the one note: its editor takes the keyboard.
        leaveNotePage(driver);
        driver.clickItem(QStringLiteral("First"));
        opens(QStringLiteral("First"));
        mirt::engine::CodeField* field = driver.editor();
        driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                       QStringLiteral("the note page's caret"));
        endTakesTheKeys(QStringLiteral("x"), QStringLiteral("a tap on a row"));
        return;
    }
    driver.clickItem(QStringLiteral("First"));
    opens(QStringLiteral("First"));
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    E2E_CHECK(E2eDriver::holdsFocus(list->listView()), "the list keeps the keyboard after a click");
    endTakesTheKeys(QStringLiteral("x"), QStringLiteral("a click on a row"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));

    // Return on the row the arrows reach from the one clicked.
    driver.clickItem(QStringLiteral("Second"));
    opens(QStringLiteral("Second"));
    driver.press(listRowOf(driver, QStringLiteral("First")) > listRowOf(driver, QStringLiteral("Second"))
                     ? Qt::Key_Down
                     : Qt::Key_Up);
    driver.press(Qt::Key_Return);
    opens(QStringLiteral("First"));
    E2E_CHECK(E2eDriver::holdsFocus(list->listView()), "the list keeps the keyboard after Return");
    endTakesTheKeys(QStringLiteral("y"), QStringLiteral("Return on a row"));
}

// A click into the YAML box under its last line gives it the caret at the end of the text.
E2E_STAGE("wide_yaml_click")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("Meta note"));
    // Saved first: the panel is built anew when the new note gets its id.
    saveWide(driver);
    driver.settle(500);
    if (driver.visible<mirt::properties::NoteEditorProperties>().isEmpty())
        openProperties(driver);
    auto* panel = driver.find<mirt::properties::NoteEditorProperties>(
        {}, QStringLiteral("the properties panel"));
    mirt::properties::JsonPropertyDualModeEditor* meta = panel->metaSection()->editor();
    if (!meta->isSourceMode())
        driver.click(meta->toggleButton()->button());
    driver.waitFor([&] { return meta->isSourceMode() && meta->sourceEditor() != nullptr; },
                   QStringLiteral("the YAML text"));
    mirt::engine::CodeEditor* yaml = meta->sourceEditor()->codeEditor();
    auto* yamlField = driver.find<mirt::engine::CodeField>(
        [&](mirt::engine::CodeField* f) { return yaml->isAncestorOf(f); },
        QStringLiteral("the YAML field"));
    clickOver(driver, yamlField, QPoint(yamlField->width() / 2, 8));
    driver.waitFor([&] { return E2eDriver::holdsFocus(yamlField); },
                   QStringLiteral("the YAML field's caret"));
    driver.type(QStringLiteral("status: draft\nowner: me"));
    driver.waitFor([&] { return meta->sourceText().contains(QStringLiteral("owner: me")); },
                   QStringLiteral("the YAML text typed"));
    // Away to the note, then back by a click well under the text.
    driver.click(field);
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the note's caret"));
    clickOver(driver, yamlField, QPoint(yamlField->width() / 2, yamlField->height() - 24));
    driver.settle(300);
    driver.shot(QStringLiteral("yaml-click-below"));
    E2E_CHECK(E2eDriver::holdsFocus(yamlField), "a click under the YAML text focuses the field");
    E2E_CHECK(yamlField->selection().extentIndex == 1 &&
                  yamlField->selection().extentOffset == QStringLiteral("owner: me").size(),
              QStringLiteral("the caret at the end of the YAML text (line %1, column %2)")
                  .arg(yamlField->selection().extentIndex)
                  .arg(yamlField->selection().extentOffset));

    // A fresh box, made from the saved front matter: the first click, under the text.
    driver.click(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.settle(500);
    driver.click(meta->toggleButton()->button());
    driver.waitFor([&] { return !meta->isSourceMode(); }, QStringLiteral("the form"));
    driver.click(meta->toggleButton()->button());
    driver.waitFor([&] { return meta->isSourceMode() && meta->sourceEditor() != nullptr; },
                   QStringLiteral("the YAML text again"));
    yaml = meta->sourceEditor()->codeEditor();
    yamlField = driver.find<mirt::engine::CodeField>(
        [&](mirt::engine::CodeField* f) { return yaml->isAncestorOf(f); },
        QStringLiteral("the new YAML field"));
    const int lastLine = int(meta->sourceText().count(QLatin1Char('\n')));
    clickOver(driver, yamlField, QPoint(yamlField->width() / 2, yamlField->height() / 2));
    driver.settle(300);
    driver.shot(QStringLiteral("yaml-first-click"));
    E2E_CHECK(E2eDriver::holdsFocus(yamlField),
              "the first click under the YAML text focuses the field");
    E2E_CHECK(yamlField->selection().extentIndex == lastLine,
              QStringLiteral("the first click puts the caret on the last line %1 (line %2, text %3)")
                  .arg(lastLine)
                  .arg(yamlField->selection().extentIndex)
                  .arg(oneLine(meta->sourceText())));
}

// The chord recorder opened from a palette that shows a single row is shown whole.
E2E_STAGE("wide_chord_recorder")
{
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("Hello"));
    QListView* list = openCommandPalette(driver);
    queryCommandPalette(driver, QStringLiteral("bold"));
    int bold = -1;
    driver.waitFor(
        [&] {
            const auto* model =
                qobject_cast<mirt::commands::CommandPaletteListModel*>(list->model());
            bold = -1;
            if (model && model->rows().size() == 1 &&
                model->rows().first().commandId == QLatin1String("editor.cmd.bold"))
                bold = 0;
            return bold == 0;
        },
        QStringLiteral("the palette to show the one Bold row"));
    const QRect gear = mirt::commands::CommandPaletteRowDelegate::gearRect(
        list->visualRect(list->model()->index(bold, 0)));
    driver.click(list->viewport(), gear.center());
    QWidget* popup = driver.findByName(QStringLiteral("shortcut-recording-popup"));
    driver.settle(300);
    driver.shot(QStringLiteral("recorder"));
    const QRect shown = popup->visibleRegion().boundingRect();
    E2E_CHECK(popup->height() >= popup->sizeHint().height() && shown.size() == popup->size(),
              QStringLiteral("the recorder shown whole: %1x%2 of %3x%4 shown, %5 wanted")
                  .arg(shown.width())
                  .arg(shown.height())
                  .arg(popup->width())
                  .arg(popup->height())
                  .arg(popup->sizeHint().height()));
    // Escape ends the recording, then closes the palette.
    driver.press(Qt::Key_Escape);
    driver.waitFor(
        [&] {
            return driver.visible<QWidget>([](QWidget* w) {
                               return w->objectName() == QLatin1String("shortcut-recording-popup");
                           }).isEmpty();
        },
        QStringLiteral("the recording to end"));
    driver.press(Qt::Key_Escape);
    driver.waitFor(
        [&] {
            return driver.visible<QWidget>([](QWidget* w) {
                               return w->objectName() == QLatin1String("command-palette");
                           }).isEmpty();
        },
        QStringLiteral("the palette to close"));
}

// What of `root` is cut: widgets inside it reaching past the right edge of what of it is on
// screen (its own edge, or a clipping parent's), and one-line labels whose text is wider than
// the label.
QStringList cutInside(QWidget* root)
{
    const auto rightOf = [](QWidget* w) { return w->mapTo(w->window(), QPoint(w->width(), 0)).x(); };
    int edge = rightOf(root);
    for (QWidget* up = root->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget())
        edge = std::min(edge, rightOf(up));
    QStringList cut;
    const auto name = [](QWidget* w) {
        QString text = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            text += u' ' + w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w))
            text += QStringLiteral(" \"%1\"").arg(label->text());
        return text;
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != root->window() || w->width() <= 0)
            continue;
        if (rightOf(w) > edge)
            cut << QStringLiteral("%1 ends at %2, past %3").arg(name(w)).arg(rightOf(w)).arg(edge);
        auto* label = qobject_cast<QLabel*>(w);
        if (label != nullptr && !label->wordWrap() && label->textFormat() == Qt::PlainText &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << QStringLiteral("%1 is wider than its %2 px").arg(name(w)).arg(label->contentsRect().width());
    }
    return cut;
}

// The properties panel shown whole: nothing inside cut, the tabs within it, the tag field wider
// than its bare minimum.
void checkPropertiesPanelWhole(E2eDriver& driver)
{
    auto* panel = driver.find<mirt::properties::NoteEditorPropertiesPanel>(
        {}, QStringLiteral("the properties panel"));
    driver.settle(300);
    const QStringList cut = cutInside(panel);
    E2E_CHECK(cut.isEmpty(), QStringLiteral("the properties panel (%1 px) shows everything: %2")
                                 .arg(panel->width())
                                 .arg(cut.join(QStringLiteral("; "))));
    QTabBar* tabs = panel->tabBar();
    E2E_CHECK(tabs->tabRect(tabs->count() - 1).right() < panel->width(), "the last tab ends inside the panel");
    auto* tagField = panel->findChild<QLineEdit*>(QStringLiteral("TagInputNewField"));
    E2E_CHECK(tagField != nullptr && tagField->width() > mirt::spaces::TagInputWidget::kNewFieldWidth,
              QStringLiteral("the tag field takes the row's width (%1 px)").arg(tagField ? tagField->width() : -1));
}

// Finds "hello" and checks the indicator shows it whole.
void checkFindIndicatorWhole(E2eDriver& driver, mirt::engine::CodeField* field)
{
    driver.focus(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+F")));
    driver.settle(400);
    driver.type(QStringLiteral("hello"));
    driver.press(Qt::Key_Return);
    auto* indicator = driver.find<mirt::editor_tools::NoteEditorSearchIndicatorTitle>(
        [](auto* title) { return title->keyword() == QLatin1String("hello"); },
        QStringLiteral("the search indicator"));
    driver.settle(300);
    E2E_CHECK(indicator->shownKeyword() == QLatin1String("hello"),
              QStringLiteral("the indicator shows the query whole, not \"%1\"").arg(indicator->shownKeyword()));
    E2E_CHECK(indicator->partRect(mirt::editor_tools::NoteEditorSearchIndicatorTitle::Part::next).right() <
                  indicator->width(),
              "the next-match button is inside the indicator");
    driver.shot(QStringLiteral("find"));
    driver.press(Qt::Key_Escape);
}

// The window at its first size, 1200 x 800, with the preview and the properties beside the
// editor: the panel is shown whole, and so is the query in the search indicator.
E2E_STAGE("wide_default_window_fits")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("# Hello world\n\nhello there, some text hello"));
    saveWide(driver);
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    driver.find<NotePreviewScreen>([](NotePreviewScreen* s) { return s->args().isEditorAttached; },
                                   QStringLiteral("the live preview"), 30000);
    driver.window().resize(1200, 800);
    driver.waitFor([&] { return driver.window().width() == 1200; }, QStringLiteral("the window at 1200"));
    driver.settle(600);
    E2E_CHECK(!driver.visible<NotePreviewScreen>([](NotePreviewScreen* s) {
                  return s->args().isEditorAttached && !s->args().isFloating;
              }).isEmpty(),
              "the preview stays beside the editor at 1200");
    driver.shot(QStringLiteral("default-window"));
    checkPropertiesPanelWhole(driver);
    checkFindIndicatorWhole(driver, field);
}

// Narrow: the properties drawer of a note page is shown whole, and so is the query.
E2E_STAGE("narrow_properties_fit")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("# Hello world\n\nhello there, some text hello"));
    saveWide(driver);
    checkFindIndicatorWhole(driver, field);
    openProperties(driver);
    checkPropertiesPanelWhole(driver);
    driver.shot(QStringLiteral("properties"));
}

// The outline drawer of the live preview closes on Escape; once closed by a tap beside it, the
// keys go to the editor again.
E2E_STAGE("wide_outline_keys")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    QString text = QStringLiteral("# Trip\n\n");
    for (int day = 1; day <= 4; ++day) {
        text += QStringLiteral("## Day %1\n\n").arg(day);
        for (int line = 1; line <= 8; ++line)
            text += QStringLiteral("Walked %1 km.\n\n").arg(line);
    }
    driver.paste(text);
    driver.focus(field);
    saveWide(driver);
    driver.focus(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    auto* screen = driver.find<NotePreviewScreen>(
        [](NotePreviewScreen* s) { return s->args().isEditorAttached; },
        QStringLiteral("the live preview"), 30000);
    driver.waitFor([&] { return screen->outlineButton()->isVisible(); },
                   QStringLiteral("the outline button"), 30000);
    const auto openOutline = [&] {
        driver.click(screen->outlineButton());
        driver.waitFor([&] { return screen->drawer()->isRightOpen(); },
                       QStringLiteral("the outline to open"));
    };
    const auto typeReachesEditor = [&](const QString& letter, const QString& after) {
        driver.waitFor([&] { return screen->drawer()->progress() == 0.0; },
                       QStringLiteral("the outline to close"));
        driver.type(letter);
        driver.settle(200);
        QWidget* focus = driver.window().focusWidget();
        E2E_CHECK(driver.editorText().endsWith(letter),
                  QStringLiteral("a key after %1 reaches the editor (focus: %2)")
                      .arg(after, QString::fromLatin1(focus ? focus->metaObject()->className()
                                                            : "none")));
    };

    // A heading chosen in the outline moves the page and closes it; typing goes on.
    openOutline();
    driver.shot(QStringLiteral("outline-open"));
    driver.click(driver.find<mirt::preview::NoteOutlineListTile>(
        [](auto* tile) { return tile->title() == QLatin1String("Day 3"); },
        QStringLiteral("the outline's \"Day 3\"")));
    typeReachesEditor(QStringLiteral("a"), QStringLiteral("a heading was chosen"));

    // A tap on the dimmed page beside it.
    openOutline();
    driver.clickAt(screen->mapTo(&driver.window(), QPoint(24, screen->height() / 2)));
    typeReachesEditor(QStringLiteral("b"), QStringLiteral("a tap beside the outline"));

    // Escape.
    openOutline();
    driver.press(Qt::Key_Escape);
    driver.settle(400);
    driver.shot(QStringLiteral("outline-escape"));
    E2E_CHECK(screen->drawer()->progress() == 0.0, "Escape closes the outline");
    typeReachesEditor(QStringLiteral("c"), QStringLiteral("Escape"));
    driver.shot(QStringLiteral("outline-keys"));
}

// A new note previewed before its first save: once saved, its More Actions offer sharing.
E2E_STAGE("wide_new_note_share")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("# Shared\n\nA new note to share."));
    auto* bar = driver.find<mirt::editor::NoteEditorTitleBar>({}, QStringLiteral("the title bar"));
    driver.click(driver.findButtonIn(bar, QStringLiteral("Preview")));
    auto* screen = driver.find<NotePreviewScreen>({}, QStringLiteral("a preview"), 30000);
    driver.report(QStringLiteral("floating"), screen->args().isFloating);
    driver.focus(field);
    saveWide(driver);
    driver.settle(500);
    driver.click(screen->moreButton());
    driver.settle(400);
    driver.shot(QStringLiteral("more"));
    E2E_CHECK(screen->args().noteId.has_value(),
              "the preview of the note, once saved, knows the note's id");
    E2E_CHECK(driver.showsText(QStringLiteral("Create share")),
              "More Actions offer to share the saved note");
    driver.press(Qt::Key_Escape);
}

// Narrow: the palette key opens neither the palette nor its chord recorder, and the note keeps
// the keys.
E2E_STAGE("narrow_palette_key")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("Hello"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    driver.settle(300);
    E2E_CHECK(!paletteShown(driver), "no palette in a narrow window");
    E2E_CHECK(E2eDriver::holdsFocus(field), "the note keeps the keyboard");
    driver.type(QStringLiteral(" again"));
    E2E_CHECK(driver.editorText() == QStringLiteral("Hello again"), driver.editorText());
}

// Narrow: the full-page preview's outline closes on Escape, the next Escape leaves the preview,
// and the keys go to the note again.
E2E_STAGE("narrow_outline_keys")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    QString text = QStringLiteral("# Trip\n\n");
    for (int day = 1; day <= 4; ++day)
        text += QStringLiteral("## Day %1\n\nWalked far.\n\n").arg(day);
    driver.paste(text);
    saveWide(driver);
    driver.click(driver.findButton(QStringLiteral("Preview")));
    auto* screen = driver.find<NotePreviewScreen>({}, QStringLiteral("the preview page"), 30000);
    driver.waitFor([&] { return screen->outlineButton()->isVisible(); },
                   QStringLiteral("the outline button"), 30000);
    driver.click(screen->outlineButton());
    driver.waitFor([&] { return screen->drawer()->isRightOpen(); },
                   QStringLiteral("the outline to open"));
    driver.shot(QStringLiteral("outline-open"));
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return screen->drawer()->progress() == 0.0; },
                   QStringLiteral("Escape to close the outline"));
    E2E_CHECK(screen->isVisible(), "the preview stays under the closed outline");
    QPointer<QWidget> page(screen);
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return !page || !page->isVisible(); },
                   QStringLiteral("Escape to leave the preview"));
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the note's caret after the preview"));
    driver.type(QStringLiteral("c"));
    driver.shot(QStringLiteral("outline-keys"));
    E2E_CHECK(driver.editorText().size() == text.size() + 1 &&
                  driver.editorText().contains(QLatin1Char('c')),
              QStringLiteral("a key after the preview reaches the note: %1")
                  .arg(oneLine(driver.editorText())));
}

// Narrow: a new note, once saved, shows the preview button; its preview offers sharing.
E2E_STAGE("narrow_new_note_share")
{
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("# Shared\n\nA new note to share."));
    saveWide(driver);
    driver.click(driver.findButton(QStringLiteral("Preview")));
    auto* screen = driver.find<NotePreviewScreen>({}, QStringLiteral("a preview"), 30000);
    driver.waitFor([&] { return screen->args().noteId.has_value(); },
                   QStringLiteral("the preview to know the saved note"));
    driver.click(screen->moreButton());
    driver.settle(400);
    driver.shot(QStringLiteral("more"));
    E2E_CHECK(driver.showsText(QStringLiteral("Create share")),
              "More Actions offer to share the saved note");
    driver.press(Qt::Key_Escape);
}

namespace {

bool previewSheetShown(E2eDriver& driver)
{
    return !driver
                .visible<QWidget>([](QWidget* w) {
                    return w->objectName() == QLatin1String("NoteEditorSideSheetOverlay");
                })
                .isEmpty();
}

// "PDF & Print" from a preview's More Actions: the PDF page is what the window shows, across
// its whole width and with nothing over it, and Escape leaves it.
void pdfPageComesOnTop(E2eDriver& driver, NotePreviewScreen* screen)
{
    driver.click(screen->moreButton());
    driver.settle(300);
    // The entry's label as written: findText reads "&" as a mnemonic mark.
    driver.click(driver.find<QLabel>(
        [](QLabel* label) { return label->text() == QLatin1String("PDF & Print"); },
        QStringLiteral("the \"PDF & Print\" entry")));
    auto* pdf = driver.find<mirt::preview::PdfExportRouteScreen>({}, QStringLiteral("the PDF page"),
                                                                 20000);
    driver.waitFor([&] { return !previewSheetShown(driver); },
                   QStringLiteral("no preview sheet over the PDF page"));
    driver.settle(300);
    driver.shot(QStringLiteral("pdf-page"));
    for (const double across : {0.1, 0.5, 0.9}) {
        const QPoint at(int(pdf->width() * across), pdf->height() / 2);
        QWidget* top = driver.window().childAt(pdf->mapTo(&driver.window(), at));
        E2E_CHECK(top == pdf || pdf->isAncestorOf(top),
                  QStringLiteral("the PDF page is on top at %1 % of its width, not %2")
                      .arg(across * 100)
                      .arg(QString::fromLatin1(top ? top->metaObject()->className() : "nothing")));
    }
    QPointer<QWidget> page(pdf);
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return !page || !page->isVisible(); },
                   QStringLiteral("Escape to leave the PDF page"));
    driver.settle(300);
    driver.shot(QStringLiteral("after-pdf"));
    E2E_CHECK(!previewSheetShown(driver), "no preview sheet is left open after the PDF page");
}

} // namespace

// The first window size with the properties beside the note has no room for the preview: it
// floats over the editor, and the PDF page opened from it comes on top of it.
E2E_STAGE("wide_floating_preview_pdf")
{
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("# Floating\n\nExported from the floating preview."));
    saveWide(driver);
    driver.window().resize(1200, 800);
    driver.waitFor([&] { return driver.window().width() == 1200; }, QStringLiteral("the window at 1200"));
    if (driver.visible<mirt::properties::NoteEditorPropertiesPanel>().isEmpty())
        openProperties(driver);
    driver.find<mirt::properties::NoteEditorPropertiesPanel>({}, QStringLiteral("the properties panel"));
    auto* bar = driver.find<mirt::editor::NoteEditorTitleBar>({}, QStringLiteral("the title bar"));
    driver.click(driver.findButtonIn(bar, QStringLiteral("Preview")));
    auto* screen = driver.find<NotePreviewScreen>([](NotePreviewScreen* s) { return s->args().isFloating; },
                                                  QStringLiteral("the floating preview"), 30000);
    driver.waitFor([&] { return previewSheetShown(driver); }, QStringLiteral("the preview sheet"));
    driver.settle(500);
    driver.shot(QStringLiteral("floating-preview"));
    pdfPageComesOnTop(driver, screen);
}

// Narrow: the full-page preview's "PDF & Print" opens the PDF page over it.
E2E_STAGE("narrow_preview_pdf")
{
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("# Narrow\n\nExported from the preview page."));
    saveWide(driver);
    driver.click(driver.findButton(QStringLiteral("Preview")));
    auto* screen = driver.find<NotePreviewScreen>({}, QStringLiteral("the preview page"), 30000);
    pdfPageComesOnTop(driver, screen);
}

// Each wide step's narrow counterpart runs in the narrow variant: the same keys on a note page,
// the picture dialog by the user's chord, the full-page preview's outline, the palette key that
// opens nothing there.
class WideWindowScenario final : public QObject {
    Q_OBJECT
    static bool narrow() { return E2eVariant::fromEnvironment().narrow(); }

private slots:
    void editorEdgesAndPictures()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("wide_editor_edges"));
    }
    void keysAfterThePictureDialog()
    {
        E2eHome home;
        if (narrow()) {
            const QString user = QDir(home.documentsRoot()).filePath(QStringLiteral("user"));
            QVERIFY(QDir().mkpath(user));
            QFile chords(QDir(user).filePath(QStringLiteral("user_command_shortcuts.json")));
            QVERIFY(chords.open(QIODevice::WriteOnly));
            chords.write(QStringLiteral("{\n  \"editor.cmd.insert_image\": \"%1\"\n}\n")
                             .arg(kPictureChord.toLower())
                             .toUtf8());
        }
        E2E_RUN(home, QStringLiteral("wide_picture_dialog_keys"));
    }
    void keysAfterOpeningFromTheList()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("wide_list_open_keys"));
    }
    void yamlClickBelowText()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("wide_yaml_click"));
    }
    void chordRecorderShownWhole()
    {
        E2eHome home;
        E2E_RUN(home, narrow() ? QStringLiteral("narrow_palette_key")
                               : QStringLiteral("wide_chord_recorder"));
    }
    void outlineDrawerKeys()
    {
        E2eHome home;
        E2E_RUN(home, narrow() ? QStringLiteral("narrow_outline_keys")
                               : QStringLiteral("wide_outline_keys"));
    }
    void theFirstWindowShowsItsPanelsWhole()
    {
        E2eHome home;
        E2E_RUN(home, narrow() ? QStringLiteral("narrow_properties_fit")
                               : QStringLiteral("wide_default_window_fits"));
    }
    void thePdfPageComesOverThePreview()
    {
        E2eHome home;
        E2E_RUN(home, narrow() ? QStringLiteral("narrow_preview_pdf")
                               : QStringLiteral("wide_floating_preview_pdf"));
    }
    void aNewNotesPreviewSharesOnceSaved()
    {
        E2eHome home;
        E2E_RUN(home, narrow() ? QStringLiteral("narrow_new_note_share")
                               : QStringLiteral("wide_new_note_share"));
    }
};

E2E_REGISTER_SCENARIO(WideWindowScenario)
#include "wide_window_scenario.moc"
