// Exchange: a folder of Markdown files written by hand (front matter, nested folders, a
// picture, a file saved as Latin-1) comes in through the import page; a picture is pasted and
// one dropped into a note; one space goes out as an archive and comes back under each conflict
// strategy with its notes' titles, dates and meta order, and into a fresh documents root with
// every picture showing in the preview.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_local_api.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "settings/exchange/exchange_more_options_header.h"
#include "settings/exchange/exchange_result_card.h"
#include "settings/exchange/exchange_space_name_field.h"
#include "settings/exchange/export_notes_settings_screen.h"
#include "settings/exchange/import_notes_settings_screen.h"
#include "ui_kit/anchored_dropdown_list_item.h"
#include "ui_kit/app_anchored_dropdown_field.h"

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// What a user might keep in a folder: notes with and without front matter, in nested
// folders, one of them showing a picture that lies beside it, one saved by an old editor as
// Latin-1 ("café" as 63 61 66 E9).
void writeHandMadeFolder(const QString& root)
{
    writeFile(root + QStringLiteral("/trips/plan.md"),
              "---\ntitle: \"Plan\"\ndir: \"Travel\"\ntags: [\"trips/2026\"]\n---\n"
              "# Plan\n\nThe route:\n\n![the map](img/map.png)\n");
    // A title of its own, not the text's first line.
    writeFile(root + QStringLiteral("/trips/days/day-one.md"),
              "---\ntitle: \"First day\"\n"
              "dir: \"Travel\"\ncreated_at: \"2024-03-01T08:00:00.000Z\"\n"
              "updated_at: \"2024-05-02T09:30:00.250Z\"\n"
              "meta: {zeta: 1, alpha: {y: [2, 1], b: \"x\"}, mid: true}\n---\n"
              "# Day one\n\nRain all day.\n");
    writeFile(root + QStringLiteral("/recipes.md"), "# 面条\n\n水开了再下面。\n");
    writeFile(root + QStringLiteral("/old/places.md"),
              "---\ntitle: \"Caf\xE9s\"\ntags: [\"places\"]\n---\nThe caf\xE9 at the corner.\n");
    QImage map(64, 48, QImage::Format_RGB32);
    map.fill(QColor(40, 120, 200));
    QDir().mkpath(root + QStringLiteral("/trips/img"));
    map.save(root + QStringLiteral("/trips/img/map.png"));
}

// The meta of the day-one file as the store keeps it: members in the file's order.
const QString kDayOneMeta = QStringLiteral(R"({"zeta":1,"alpha":{"y":[2,1],"b":"x"},"mid":true})");

// What a round trip must keep of a note besides its text.
struct Kept {
    QString title;
    QString space;
    QString createdAt;
    QString updatedAt;
    QString meta; // the stored text, so member order shows
    bool operator==(const Kept&) const = default;
};

QString describe(const Kept& k)
{
    return QStringList{k.title, k.space, k.createdAt, k.updatedAt, k.meta}.join(
        QLatin1String(" | "));
}

// Every live note by id, read through the program's local API.
QMap<QString, Kept> liveNotes(E2eLocalApi& api)
{
    QMap<QString, Kept> notes;
    const QJsonArray items =
        api.request("GET", "/notes?filter=all").body.value(QStringLiteral("items")).toArray();
    for (const QJsonValue& item : items) {
        const QString id = item.toObject().value(QStringLiteral("id")).toString();
        const QJsonObject note = api.request("GET", "/notes/" + id.toUtf8()).body;
        const auto text = [&](const char* key) {
            return note.value(QLatin1String(key)).toString();
        };
        notes.insert(id, {text("title"), text("spaceName"), text("createdAt"), text("updatedAt"),
                          text("meta")});
    }
    return notes;
}

QString cardText(mirt::settings::ExchangeResultCard* card)
{
    QStringList texts{card->titleLabel()->text()};
    if (card->messageLabel())
        texts << card->messageLabel()->text();
    for (const auto& metric : card->metrics())
        texts << metric.label + QLatin1Char('=') + metric.value;
    return texts.join(QLatin1Char('|'));
}

// Clicks `widget` once it has arrived where a user sees it (pages slide in).
void tap(E2eDriver& driver, QWidget* widget)
{
    driver.waitUntilReachable(widget);
    driver.click(widget);
}

// Opens a dropdown and clicks the row showing `label`.
template <class T>
void choose(E2eDriver& driver, mirt::ui_kit::AppAnchoredDropdownField<T>* field,
            const QString& label)
{
    E2E_CHECK(field != nullptr, "the dropdown is shown");
    qsizetype index = -1;
    for (qsizetype i = 0; i < field->entries().size(); ++i)
        if (field->entries()[i].label == label)
            index = i;
    E2E_CHECK(index >= 0, QStringLiteral("the dropdown offers \"%1\"").arg(label));
    // Scrolled into view first, as a user would.
    for (QWidget* up = field->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(field);
            driver.settle(100);
            break;
        }
    }
    tap(driver, field);
    auto* row = driver.find<mirt::ui_kit::AnchoredDropdownListItem>(
        [&](mirt::ui_kit::AnchoredDropdownListItem* item) {
            for (QLabel* text : item->findChildren<QLabel*>())
                if (text->text() == label)
                    return true;
            return false;
        },
        QStringLiteral("the row \"%1\"").arg(label));
    tap(driver, row);
    driver.waitFor([&] { return field->value() == field->entries()[index].value; },
                   QStringLiteral("the choice of \"%1\"").arg(label));
    driver.settle(300);
}

void openSettingsPage(E2eDriver& driver, const QString& row)
{
    driver.activate();
    driver.press(QKeySequence(QStringLiteral("Ctrl+,")));
    driver.click(driver.findText(row));
}

void closeSettings(E2eDriver& driver)
{
    // The close button of the settings (a page of it goes back first), else Escape.
    const auto open = [&] {
        return driver.showsText(QStringLiteral("Import notes")) ||
               !driver.visible<mirt::settings::ExportNotesSettingsScreen>().isEmpty() ||
               !driver.visible<mirt::settings::ImportNotesSettingsScreen>().isEmpty();
    };
    for (int i = 0; i < 4 && open(); ++i) {
        const QList<QAbstractButton*> close =
            driver.visible<QAbstractButton>([](QAbstractButton* b) {
                return b->toolTip() == QLatin1String("Close") ||
                       b->toolTip() == QLatin1String("Back");
            });
        if (!close.isEmpty()) {
            driver.click(close.last());
        } else {
            if (!E2eDriver::focused())
                driver.activate();
            driver.press(Qt::Key_Escape);
        }
        driver.settle(400);
    }
}

// Runs an import of `source` (a folder or an archive) under the conflict strategy shown as
// `conflict`; answers the result card's text.
QString runImport(E2eDriver& driver, const QString& source, bool folder, const QString& conflict,
                  const QString& shotName)
{
    openSettingsPage(driver, QStringLiteral("Import notes"));
    auto* page = driver.find<mirt::settings::ImportNotesSettingsScreen>(
        {}, QStringLiteral("the import page"));
    tap(driver, folder ? page->chooseFolderButton() : page->chooseFileButton());
    driver.answerFileDialog(source);
    driver.waitFor([&] { return page->sourceLabel()->toolTip() == source; },
                   QStringLiteral("the source to be chosen"));
    if (!conflict.isEmpty())
        choose(driver, page->conflictField(), conflict);
    tap(driver, page->runButton());
    driver.waitFor([&] { return page->resultCard() != nullptr && !page->isBusy(); },
                   QStringLiteral("the import's result"), 30000);
    driver.shot(shotName);
    const QString text = cardText(page->resultCard());
    closeSettings(driver);
    return text;
}

// Opens the live preview of the open note and waits until it shows `count` pictures, each
// loaded (natural width above 0); answers their natural widths, smallest first.
QString previewPictures(E2eDriver& driver, int count)
{
    driver.focus(driver.editor());
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    auto* preview = driver.find<mirt::preview::NotePreviewScreen>(
        {}, QStringLiteral("the live preview"), 30000);
    driver.waitFor([&] { return preview->webContent() && preview->webContent()->page(); },
                   QStringLiteral("the preview page"));
    QString widths;
    driver.waitFor(
        [&] {
            widths = driver
                         .evaluate(preview->webContent()->page(),
                                   QStringLiteral("Array.from(document.querySelectorAll('img'))"
                                                  ".map(i => i.complete ? i.naturalWidth : 0)"
                                                  ".sort((a, b) => a - b).join(',')"))
                         .toString();
            const QStringList each = widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
            return each.size() == count &&
                   std::all_of(each.cbegin(), each.cend(),
                               [](const QString& width) { return width.toInt() > 0; });
        },
        QStringLiteral("%1 pictures to load in the preview").arg(count), 20000);
    return widths;
}

} // namespace

E2E_STAGE("exchange_round_trip")
{
    const QString folder = driver.arguments().value(0);
    const QString archive = driver.arguments().value(1);
    driver.launch();
    E2eLocalApi api;
    driver.waitFor([&] { return api.connectTo(E2eDriver::documentsRoot()); },
                   QStringLiteral("the local API's description file"));

    // The hand-made folder: four notes, a space from the front matter, the picture stored,
    // the Latin-1 file named and in with U+FFFD in place of its bad byte.
    const QString first = runImport(driver, folder, true, {}, QStringLiteral("import-folder"));
    E2E_CHECK(first.contains(QStringLiteral("Import completed")), first);
    E2E_CHECK(first.contains(QStringLiteral("Added=4")), first);
    E2E_CHECK(first.contains(QStringLiteral("1 file had bytes that are not UTF-8; they were "
                                            "replaced: old/places.md")),
              first);
    // The day-one file's dates and meta come in as it gives them.
    const auto dayOne = [&](const QMap<QString, Kept>& notes) {
        for (const Kept& note : notes)
            if (note.title == QLatin1String("First day"))
                return note;
        return Kept{};
    };
    const Kept fromFile = dayOne(liveNotes(api));
    E2E_CHECK(fromFile.createdAt == QLatin1String("2024-03-01T08:00:00.000Z") &&
                  fromFile.updatedAt == QLatin1String("2024-05-02T09:30:00.250Z") &&
                  fromFile.meta == kDayOneMeta,
              describe(fromFile));

    driver.clickItem(QStringLiteral("Plan"));
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("The route")); },
                   QStringLiteral("the imported note to open"));
    const QString plan = driver.editorText();
    E2E_CHECK(plan.contains(QStringLiteral("](vesko://assets/")), plan);
    if (!driver.variant().narrow()) {
        const QString widths = previewPictures(driver, 1);
        E2E_CHECK(widths == QLatin1String("64"), widths);
        driver.shot(QStringLiteral("imported-picture"));
    }

    // A picture pasted from another program and one dropped from a file manager join it.
    driver.focus(driver.editor());
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), onePicture(Qt::darkCyan, 48, 32));
    driver.setClipboard(mime);
    driver.type(QStringLiteral("\n"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+V")));
    driver.waitFor(
        [&] { return driver.editorText().count(QStringLiteral("](vesko://assets/")) == 2; },
        QStringLiteral("the pasted picture's link"));
    const QString dropped = E2eDriver::documentsRoot() + QStringLiteral("/../dropped.png");
    writeFile(dropped, onePicture(Qt::darkMagenta, 40, 30));
    mirt::engine::CodeField* field = driver.editor();
    E2E_CHECK(driver.dropUrls(field->mapTo(field->window(), field->rect().center()),
                              {QUrl::fromLocalFile(dropped)}),
              "the editor takes a picture dropped on it");
    driver.waitFor(
        [&] { return driver.editorText().count(QStringLiteral("](vesko://assets/")) == 3; },
        QStringLiteral("the dropped picture's link"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the pictures to be saved"), 30000);

    // One space out as an archive.
    openSettingsPage(driver, QStringLiteral("Export notes"));
    auto* exporter = driver.find<mirt::settings::ExportNotesSettingsScreen>(
        {}, QStringLiteral("the export page"));
    tap(driver, exporter->moreOptionsHeader());
    driver.waitFor([&] { return exporter->spaceField() != nullptr; },
                   QStringLiteral("the export's options"));
    // The field is built again once the spaces have loaded: take it when it offers them.
    const auto spaceDropdown = [&] {
        QWidget* holder = exporter->spaceField();
        return holder ? holder->findChild<mirt::ui_kit::AppAnchoredDropdownField<QString>*>(
                            QStringLiteral("ExchangeSpaceDropdown"))
                      : nullptr;
    };
    driver.waitFor(
        [&] {
            auto* field = spaceDropdown();
            if (field == nullptr)
                return false;
            for (const auto& entry : field->entries())
                if (entry.label == QLatin1String("Travel"))
                    return true;
            return false;
        },
        QStringLiteral("the export's space list"));
    choose(driver, spaceDropdown(), QStringLiteral("Travel"));
    driver.shot(QStringLiteral("export-form"));
    QMap<QString, Kept> exportedNotes;
    for (const auto& [id, note] : liveNotes(api).asKeyValueRange())
        if (note.space == QLatin1String("Travel"))
            exportedNotes.insert(id, note);
    E2E_CHECK(exportedNotes.size() == 2, QString::number(exportedNotes.size()));
    tap(driver, exporter->runButton());
    driver.answerFileDialog(archive);
    driver.waitFor([&] { return exporter->resultCard() != nullptr && !exporter->isBusy(); },
                   QStringLiteral("the export's result"), 30000);
    driver.shot(QStringLiteral("exported"));
    E2E_CHECK(QFileInfo(archive).size() > 100, "the archive is written");
    const QString exported = cardText(exporter->resultCard());
    E2E_CHECK(exported.contains(QStringLiteral("File name: travel.zip")) &&
                  !exported.contains(QStringLiteral("not found")),
              exported);
    closeSettings(driver);

    // A local change after the export: skipping keeps it, overwriting takes the archive's text.
    driver.clickItem(QStringLiteral("Plan"));
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("The route")); },
                   QStringLiteral("the note to open again"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.type(QStringLiteral("\nA local line."));
    E2E_CHECK(driver.editorText().endsWith(QStringLiteral("\nA local line.")),
              driver.editorText());
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the local change to be saved"));
    const auto planShows = [&](bool localLine) {
        driver.clickItem(QStringLiteral("Plan"));
        driver.waitFor(
            [&] {
                const QString text = driver.editorText();
                return text.contains(QStringLiteral("The route")) &&
                       text.contains(QStringLiteral("A local line.")) == localLine;
            },
            localLine ? QStringLiteral("the local line to stay")
                      : QStringLiteral("the archive's text to replace the local line"));
    };

    // Back in under each strategy: the space's two notes are known already.
    const QString skipped = runImport(driver, archive, false, QStringLiteral("Skip existing notes"),
                                      QStringLiteral("skip"));
    E2E_CHECK(skipped.contains(QStringLiteral("Skipped=2")), skipped);
    planShows(true);
    // Each exported note as the archive holds it: by id after an overwrite, and once more,
    // under an id of its own, after an import as copies.
    const auto checkRestored = [&](bool copies) {
        const QMap<QString, Kept> now = liveNotes(api);
        for (const auto& [id, exported] : exportedNotes.asKeyValueRange()) {
            E2E_CHECK(now.value(id) == exported,
                      describe(exported) + QLatin1String(" became ") + describe(now.value(id)));
            if (!copies)
                continue;
            qsizetype same = 0;
            for (const auto& [otherId, note] : now.asKeyValueRange())
                same += otherId != id && note.space == exported.space &&
                        note.createdAt == exported.createdAt &&
                        note.updatedAt == exported.updatedAt && note.meta == exported.meta;
            E2E_CHECK(same == 1,
                      QStringLiteral("%1 copies of %2").arg(same).arg(describe(exported)));
        }
    };
    const QString overwritten =
        runImport(driver, archive, false, QStringLiteral("Overwrite local notes"),
                  QStringLiteral("overwrite"));
    E2E_CHECK(overwritten.contains(QStringLiteral("Overwritten=2")), overwritten);
    planShows(false);
    checkRestored(false);
    driver.shot(QStringLiteral("overwritten-note"));
    const QString copies = runImport(driver, archive, false, QStringLiteral("Import as new copy"),
                                     QStringLiteral("copy"));
    E2E_CHECK(copies.contains(QStringLiteral("Copies=2")), copies);
    checkRestored(true);
    driver.shot(QStringLiteral("after-imports"));

    // The Latin-1 note: its front matter still read (the title from it, the block not in the
    // text), U+FFFD where its bad byte was.
    driver.clickItem(QStringLiteral("Caf\uFFFDs"));
    driver.waitFor(
        [&] { return driver.editorText().contains(QStringLiteral("The caf\uFFFD at the corner.")); },
        QStringLiteral("the Latin-1 note to open with U+FFFD in place of its bad byte"));
    E2E_CHECK(!driver.editorText().contains(QStringLiteral("tags:")), driver.editorText());
    driver.shot(QStringLiteral("latin1-note"));

    // A damaged archive: told in words, with nothing imported and every note as it was.
    const QString damaged = runImport(driver, driver.arguments().value(2), false, {},
                                      QStringLiteral("damaged-archive"));
    E2E_CHECK(!damaged.isEmpty() && !damaged.contains(QStringLiteral("Import completed")) &&
                  !damaged.contains(QStringLiteral("Exception(")),
              damaged);
    driver.clickItem(QStringLiteral("Caf\uFFFDs"));
    driver.waitFor(
        [&] { return driver.editorText().contains(QStringLiteral("The caf\uFFFD at the corner.")); },
        QStringLiteral("the notes to stay as they were after the damaged archive"));
}

// The archive into a documents root that has never held its notes: they come in with their
// pictures, and the preview shows them.
E2E_STAGE("exchange_fresh_root")
{
    const QString archive = driver.arguments().value(0);
    driver.launch();
    const QString added = runImport(driver, archive, false, {}, QStringLiteral("fresh-import"));
    E2E_CHECK(added.contains(QStringLiteral("Added=2")), added);
    driver.clickItem(QStringLiteral("Plan"));
    driver.waitFor(
        [&] { return driver.editorText().count(QStringLiteral("](vesko://assets/")) == 3; },
        QStringLiteral("the note with its three pictures to open"));
    if (!driver.variant().narrow()) {
        const QString widths = previewPictures(driver, 3);
        E2E_CHECK(widths == QLatin1String("40,48,64"), widths);
    }
    driver.shot(QStringLiteral("fresh-root-pictures"));
}

class ExchangeScenario final : public QObject {
    Q_OBJECT
private slots:
    void handMadeFolderAndSpaceRoundTrip()
    {
        E2eHome home;
        const QString folder = home.path(QStringLiteral("hand-made"));
        writeHandMadeFolder(folder);
        const QString archive = home.path(QStringLiteral("travel.zip"));
        // A zip's local header, then noise where its directory should be.
        const QString damaged = home.path(QStringLiteral("damaged.zip"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("PK\x03\x04", 4) + QByteArray(2000, '\x5a'));
        file.close();
        E2E_RUN(home, QStringLiteral("exchange_round_trip"), {folder, archive, damaged});
        E2eHome fresh;
        E2E_RUN(fresh, QStringLiteral("exchange_fresh_root"), {archive});
    }
};

E2E_REGISTER_SCENARIO(ExchangeScenario)
#include "exchange_scenario.moc"
