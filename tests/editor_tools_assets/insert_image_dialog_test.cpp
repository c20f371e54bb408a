// The insert-picture dialog, the gallery insert and the drop frame as widgets, offscreen:
// enabling, Enter, confirm, upload, the template, the gallery's partial failure, the frame,
// and pictures of the dialog and the frame in /tmp for a look.

#include "../core_bridge/await_task.h"
#include "asset_test_support.h"
#include "editor_tools/assets/gallery_image_insert.h"
#include "editor_tools/assets/insert_image_batch_item.h"
#include "editor_tools/assets/insert_image_dialog.h"
#include "editor_tools/assets/note_editor_asset_drop_target.h"
#include "editor_tools/templates/template_session_manager.h"
#include "platform/fake_clock.h"
#include "ui_kit/toast_layer.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace mirt::editor_tools;
using mirt::testing::await;
using mirt::testing::tinyPicture;

// Drives the picture widgets directly and checks what they hand to their callbacks, with files,
// clock, picker and resizing supplied by this object. Each slot builds its widgets from
// environment(), whose picker answers with m_picks, so a slot sets m_picks before it starts an
// upload. Qt Test runs the slots on one and the same object, which means m_picks and the resize
// function of m_core carry over from slot to slot. A slot that makes resizing fail therefore puts
// the plain function back when it is done.
class InsertImageDialogTest : public QObject {
    Q_OBJECT

private:
    mirt::testing::AssetRoot m_root;
    mirt::testing::FakePictureCore m_core;
    mirt::platform::FakeClock m_clock;
    QStringList m_picks;

    // The lambdas capture this, so nothing built from the result may outlive the test object. The
    // picker ignores its parent, flag and limit and opens no dialog.
    VeskoAssetEnvironment environment()
    {
        return VeskoAssetEnvironment{
            .core = &m_core,
            .documentsRoot = [this] { return m_root.path(); },
            .clock = &m_clock,
            .clipboard = {},
            // A copy: the task's result is moved out of what co_return names.
            .pickFiles = [this](QWidget*, bool, int) -> QCoro::Task<QStringList> {
                co_return QStringList(m_picks);
            },
        };
    }

    // QVERIFY returns only from the function it stands in: a failed save is recorded as a failure,
    // yet the calling slot carries on.
    static void savePicture(QWidget* widget, const QString& name)
    {
        const QString path = QStringLiteral("/tmp/") + name;
        QVERIFY(widget->grab().save(path));
        qInfo().noquote() << "picture:" << path;
    }

private slots:
    void templateKeepsTheAltHoleWithoutADescription()
    {
        QCOMPARE(buildInsertImageMarkdownTemplate(QStringLiteral("cat"), QStringLiteral("https://x/c.png")),
                 QStringLiteral("![cat](https://x/c.png)"));
        // The address holds the same text as the hole and has to come out unchanged, while the
        // missing description becomes a hole of its own.
        QCOMPARE(buildInsertImageMarkdownTemplate(std::nullopt, QStringLiteral("a{$1:alt}b")),
                 QStringLiteral("![{$1:alt}](a{$1:alt}b)"));
        // In a note whose highest placeholder is 2, the hole becomes the labelled placeholder 3.
        const auto expanded = TemplateSessionManager::expandTemplate(
            buildInsertImageMarkdownTemplate(std::nullopt, QStringLiteral("https://x/c.png")),
            QStringLiteral("a \u20392\u203A"));
        QCOMPARE(expanded.text, QStringLiteral("![\u20393:alt\u203A](https://x/c.png)"));
        // A wrong count ends the slot here, before expanded.holes[0] is read.
        QCOMPARE(expanded.holes.size(), 1);
        QVERIFY(expanded.holes[0].hasLabel);
        // A batch item without a description gets empty brackets, unlike the dialog's template,
        // which leaves a hole to fill in.
        QCOMPARE(InsertImageBatchItem{QStringLiteral("vesko://assets/a.png")}.toMarkdownParagraph(),
                 QStringLiteral("![](vesko://assets/a.png)"));
    }

    void okFollowsTheAddressAndEnterConfirms()
    {
        // A counter instead of a flag, so that closing twice on one confirm would show.
        int closed = 0;
        std::optional<std::pair<QString, std::optional<QString>>> confirmed;
        InsertImageDialog dialog(environment(), [&closed] { ++closed; },
                                 [&confirmed](QString address, std::optional<QString> description) {
                                     confirmed = std::pair(address, description);
                                 });
        dialog.show();
        QCOMPARE(dialog.width(), InsertImageDialog::kWidth);
        QVERIFY(!dialog.okButton()->isEnabled());
        // Blanks alone count as no address: the button stays off, and Enter in the description
        // field must not get round it.
        dialog.addressField()->setText(QStringLiteral("   "));
        QVERIFY(!dialog.okButton()->isEnabled());
        QTest::keyClick(dialog.descriptionField(), Qt::Key_Return);
        QVERIFY(!confirmed);
        // Blanks around a real address do not block it, and they are gone from the address that
        // reaches the callback.
        dialog.addressField()->setText(QStringLiteral("  https://x/c.png "));
        QVERIFY(dialog.okButton()->isEnabled());
        QTest::keyClick(dialog.descriptionField(), Qt::Key_Return);
        QCOMPARE(closed, 1);
        QVERIFY(confirmed);
        QCOMPARE(confirmed->first, QStringLiteral("https://x/c.png"));
        // A description left empty arrives as nullopt, not as an empty string. That is the case in
        // which the template keeps its hole.
        QCOMPARE(confirmed->second, std::nullopt);
    }

    void aPixelSizedFontScalesWithoutWarnings()
    {
        // The theme sizes fonts in pixels: their point size reads -1 and must not be scaled.
        static QStringList warnings;
        // The message handler is a plain function pointer and its lambda cannot capture, so the
        // list is static and has to be emptied by hand.
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                // Debug and info messages are let through unrecorded; warnings and anything graver
                // are collected.
                if (type != QtDebugMsg && type != QtInfoMsg)
                    warnings << message;
            });
        QWidget window;
        QFont font = window.font();
        font.setPixelSize(14);
        // Set before the dialog is built, so the dialog already finds a pixel-sized font while it
        // constructs its title.
        window.setFont(font);
        window.resize(600, 400);
        auto* dialog = new InsertImageDialog(environment(), {}, {}, &window);
        window.show();
        // Put back before the first check, since a failing QVERIFY returns at once and would leave
        // the handler installed for the slots that follow.
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        const auto* title = dialog->findChild<QWidget*>(QStringLiteral("InsertImageTitle"));
        QVERIFY(title != nullptr);
        // With 14 pixels on the window the title has to come out at 18, again as a pixel size.
        QCOMPARE(title->font().pixelSize(), 18);
    }

    void uploadFillsTheAddress()
    {
        QWidget window;
        window.resize(600, 400);
        // The toast layer belongs to the window and has to be there before the upload that reports
        // its failure through it.
        mirt::ui_kit::ToastLayer::install(&window);
        auto* dialog = new InsertImageDialog(environment(), {}, {}, &window);
        window.show();
        m_picks = {m_root.writeFile(QStringLiteral("pics/cat.png"), tinyPicture())};
        await(dialog->handlePickLocalImage());
        // Only the scheme and the extension are compared; the name between them is left open.
        QVERIFY(dialog->addressField()->text().startsWith(QStringLiteral("vesko://assets/")));
        QVERIFY(dialog->addressField()->text().endsWith(QStringLiteral(".png")));
        QVERIFY(!dialog->isBusy());
        QVERIFY(dialog->okButton()->isEnabled());

        // A failed read keeps the dialog and says so.
        m_core.resize = [](const QString&) { return QStringLiteral("/nowhere.png"); };
        // Emptied first, so that an empty field afterwards proves the failed upload wrote nothing
        // into it.
        dialog->addressField()->clear();
        await(dialog->handlePickLocalImage());
        QVERIFY(dialog->addressField()->text().isEmpty());
        // The whole list is compared, so this also shows that the successful upload before it
        // raised no message.
        QCOMPARE(mirt::ui_kit::ToastLayer::of(&window)->messages(),
                 QStringList{QStringLiteral("Failed to read image: resizeImage failed: /nowhere.png")});
        m_core.resize = [](const QString& path) { return path; };
    }

    void galleryOfThreeWithOneFailingInsertsTwo()
    {
        QWidget window;
        window.resize(600, 400);
        mirt::ui_kit::ToastLayer::install(&window);
        window.show();
        // Three colours give three files with different bytes, so no two pictures can be taken for
        // the same one.
        m_picks = {m_root.writeFile(QStringLiteral("g/a.png"), tinyPicture("png", Qt::red)),
                   m_root.writeFile(QStringLiteral("g/b.png"), tinyPicture("png", Qt::green)),
                   m_root.writeFile(QStringLiteral("g/c.png"), tinyPicture("png", Qt::blue))};
        // The picked names a, b and c do not contain "_1.", so the match depends on the name the
        // insert gives to its own copy. One of the three then resolves to a path that does not
        // exist.
        m_core.resize = [](const QString& path) {
            return path.contains(QStringLiteral("_1.")) ? QStringLiteral("/nowhere.png") : path;
        };
        QStringList inserted;
        await(GalleryImageInsert::insertMultipleMarkdownImagesFromGallery(
            &window, environment(), [&inserted](const QString& text) { inserted << text; }));
        m_core.resize = [](const QString& path) { return path; };
        // The pictures arrive in a single call, joined by a blank line: two parts after the split
        // mean two of three got through.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0].split(QStringLiteral("\n\n")).size(), 2);
        // A partial failure stays silent as long as some pictures were inserted.
        QVERIFY(mirt::ui_kit::ToastLayer::of(&window)->messages().isEmpty());
    }

    void dialogPicture()
    {
        QWidget window;
        window.resize(520, 300);
        auto* dialog = new InsertImageDialog(environment(), {}, {}, &window);
        dialog->move(60, 40);
        window.show();
        dialog->descriptionField()->setText(QStringLiteral("A cat"));
        // The window must be on screen before the grab, or the picture could be taken ahead of its
        // first layout.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        savePicture(dialog, QStringLiteral("insert_image_dialog.png"));
    }

    void dropFrameFollowsTheDragAndTheTrash()
    {
        QPlainTextEdit editor;
        editor.resize(420, 260);
        editor.setPlainText(QStringLiteral("# Note\n\nDrop a picture here."));
        // Captured by reference, so changing it later switches the same target over without
        // building a new one.
        bool enabled = true;
        QList<QUrl> dropped;
        auto* target = new NoteEditorAssetDropTarget(
            &editor, [&enabled] { return enabled; }, [&dropped](QList<QUrl> urls) { dropped = urls; });
        editor.show();
        QMimeData files;
        // The file need not exist: the target passes the addresses on and the test compares just
        // those.
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(target->isDragging());
        QVERIFY(target->frame()->isVisible());
        // The frame has to cover the whole editor, not only the text area inside its border.
        QCOMPARE(target->frame()->geometry(), editor.rect());
        // Taken between enter and drop, the only stretch in which the frame is visible.
        savePicture(&editor, QStringLiteral("asset_drop_frame.png"));
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &drop);
        QVERIFY(!target->isDragging());
        QVERIFY(!target->frame()->isVisible());
        QCOMPARE(dropped, files.urls());

        // A note in the trash: no frame, nothing taken.
        enabled = false;
        dropped.clear();
        // A fresh event, because the first one still carries its accepted state.
        QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &again);
        QVERIFY(!target->isDragging());
        QVERIFY(!target->frame()->isVisible());
        // Text drags stay the editor's own.
        enabled = true;
        // Insertion is allowed again here, so it is the missing addresses alone that make the
        // target ignore this drag.
        QMimeData text;
        text.setText(QStringLiteral("words"));
        QDragEnterEvent textDrag(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &textDrag);
        QVERIFY(!target->isDragging());
    }
};

// Creates the application object and runs the private slots in the order they are declared. The
// include after it is needed because a Q_OBJECT class defined in a .cpp file has its moc code
// compiled along with it.
QTEST_MAIN(InsertImageDialogTest)
#include "insert_image_dialog_test.moc"
