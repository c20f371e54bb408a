/*
 * Shows alert dialogs and snack bars inside host windows and checks their answers, placement and
 * lifetime. An alert hands back a task; the test answers it by button, key, scrim press or code
 * and reads the chosen action's id from the task, an empty string meaning that nothing was chosen.
 * The snack bar tests resize the host, show a second bar or let the time run out, then look at the
 * current bar. Closing has to be triggered before a task is waited for, since that wait blocks
 * until there is an answer.
 */
#include "qtest_registry.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/modal_overlay.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace mirt::ui_kit;
using namespace std::chrono_literals;

namespace {

// The first value of each entry is the id, which both finds the button and comes back as the
// answer. The second is the label.
const QList<AppAlertAction> kConfirmActions{
    {QStringLiteral("cancel"), QStringLiteral("Cancel"), AppAlertActionStyle::text},
    {QStringLiteral("delete"), QStringLiteral("Delete"), AppAlertActionStyle::danger},
};

} // namespace

class AlertAndSnackBarTest : public QObject {
    Q_OBJECT

private slots:
    // The first column is either a special word handled in the test's branches or the id of the
    // button to click. Words ending in "on cancel" move the focus to that button first.
    void alertAnswersTheChosenActionOrNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("delete button") << "delete"
                                       << "delete";
        QTest::newRow("cancel button") << "cancel"
                                       << "cancel";
        QTest::newRow("escape") << "escape"
                                << "";
        QTest::newRow("scrim press") << "scrim"
                                     << "";
        // The confirming action is the default: Enter presses it, or the focused button.
        QTest::newRow("enter") << "enter"
                               << "delete";
        QTest::newRow("keypad enter") << "keypad enter"
                                      << "delete";
        QTest::newRow("enter on the focused cancel") << "enter on cancel"
                                                     << "cancel";
        QTest::newRow("escape on a focused button") << "escape on cancel"
                                                    << "";
    }

    void alertAnswersTheChosenActionOrNothing()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto task = AppAlertDialog::ask(&window, QStringLiteral("Confirm Delete"),
                                        QStringLiteral("Sure?"), kConfirmActions);
        const QList<AppAlertDialog*> open = AppAlertDialog::openDialogs(&window);
        // The dialog is already open when ask() returns, with no pass through the event loop.
        QCOMPARE(open.size(), 1);
        AppAlertDialog* dialog = open.front();
        QCOMPARE(dialog->title(), QStringLiteral("Confirm Delete"));
        QVERIFY(dialog->isVisible());
        // Drawn inside the window, centred, no native window of its own.
        QVERIFY(!dialog->isWindow());
        QVERIFY(window.rect().contains(dialog->geometry()));
        QCOMPARE(dialog->actionButton(QStringLiteral("delete"))->property("variant").toString(),
                 QStringLiteral("danger"));
        QCOMPARE(dialog->defaultButton(), dialog->actionButton(QStringLiteral("delete")));
        // The keys below are sent to the focused widget, so the focus must be inside the dialog
        // from the start. isAncestorOf() leaves out the dialog itself, hence the second
        // comparison.
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == dialog);

        // Takes the focus away from the default button. With Enter this must yield "cancel"
        // instead of "delete".
        if (how.endsWith(QLatin1String("on cancel"))) {
            dialog->actionButton(QStringLiteral("cancel"))->setFocus();
            QCOMPARE(QApplication::focusWidget(), dialog->actionButton(QStringLiteral("cancel")));
        }
        if (how == QLatin1String("escape") || how == QLatin1String("escape on cancel")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == QLatin1String("enter") || how == QLatin1String("enter on cancel")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (how == QLatin1String("keypad enter")) {
            // Qt has separate codes for the two keys: Key_Return for the main one and Key_Enter
            // for the keypad.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (how == QLatin1String("scrim")) {
            auto* layer = qobject_cast<ModalOverlay*>(dialog->parentWidget());
            QVERIFY(layer != nullptr);
            // The point (5, 5) is in the corner of the 800x600 window, outside the centred dialog,
            // so the press hits the layer.
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // In the remaining rows the word is itself an action id.
            dialog->actionButton(how)->click();
        }
        // Comes before waitFor(), which would block without end if the input had not closed the
        // dialog.
        QVERIFY2(AppAlertDialog::openDialogs(&window).isEmpty(), "the key answered the dialog");
        QCOMPARE(QCoro::waitFor(task), expected);
        QVERIFY(AppAlertDialog::openDialogs(&window).isEmpty());
    }

    void actionThatDoesNotCloseLeavesTheAnswerToTheOwner()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        auto* dialog = new AppAlertDialog();
        auto* field = new QLineEdit();
        dialog->setContent(field);
        // The final false keeps the dialog open when this button is clicked; the click only emits
        // actionTriggered.
        dialog->addAction(
            {QStringLiteral("save"), QStringLiteral("Save"), AppAlertActionStyle::filled, false});
        int triggered = 0;
        // Counts only signals that carry the id "save", as the comparison adds 1 or 0. The window
        // is the context object, so the connection ends with it.
        QObject::connect(dialog, &AppAlertDialog::actionTriggered, &window,
                         [&](const QString& id) { triggered += id == QLatin1String("save"); });
        auto task = dialog->exec(&window);
        // Opening moves the focus into the content, without a setFocus() here.
        QTRY_VERIFY(field->hasFocus());
        // Enter inside the content is the content's to answer, not the default button's.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(triggered, 0);
        dialog->actionButton(QStringLiteral("save"))->click();
        QCOMPARE(triggered, 1);
        QVERIFY(dialog->isOpen());
        // The owner ends the dialog itself, and the id given here becomes the answer.
        dialog->done(QStringLiteral("save"));
        QCOMPARE(QCoro::waitFor(task), QStringLiteral("save"));
    }

    void alertWhoseWindowGoesAwayAnswersNothing()
    {
        // On the heap because it is deleted below while the alert is still open.
        auto* window = new QWidget();
        window->resize(600, 400);
        window->show();
        auto task = AppAlertDialog::ask(window, QStringLiteral("T"), QString(), kConfirmActions);
        delete window;
        // Destroying the window must also finish the task, or this wait would never return.
        QCOMPARE(QCoro::waitFor(task), QString());
    }

    void alertNarrowWindowKeepsItInside()
    {
        QWidget window;
        window.resize(300, 500);
        window.show();
        auto* dialog = new AppAlertDialog();
        dialog->setTitle(QStringLiteral("New Space"));
        dialog->setText(
            QStringLiteral("A rather long explanation that has to wrap on a narrow window."));
        dialog->open(&window);
        QVERIFY(window.rect().contains(dialog->geometry()));
        // The minimum width wins over the side margins; never wider than the window.
        QCOMPARE(dialog->width(), AppAlertDialog::kMinWidth);
        // The dialog follows at once, as resizing a visible window delivers the resize event
        // within the call.
        window.resize(240, 500);
        QCOMPARE(dialog->width(), 240);
        dialog->done();
    }

    void snackBarSitsAtTheBottomAndReplacesTheLastOne()
    {
        QWidget host;
        host.resize(700, 500);
        host.show();
        AppSnackBar* first = AppSnackBar::show(&host, QStringLiteral("one"));
        // A QPointer becomes null when its object is deleted, so the end of the first bar can be
        // observed without touching a dangling pointer.
        QPointer<AppSnackBar> firstGuard(first);
        AppSnackBar* second =
            AppSnackBar::show(&host, QStringLiteral("Failed: x"), AppSnackBar::Tint::error);
        QCOMPARE(AppSnackBar::current(&host), second);
        QCOMPARE(second->text(), QStringLiteral("Failed: x"));
        QCOMPARE(second->tint(), AppSnackBar::Tint::error);
        // The second bar is current at once, while the first may be deleted a little later.
        QTRY_VERIFY(firstGuard.isNull());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1 besides the
        // margin.
        QCOMPARE(second->geometry().bottom(), host.height() - AppSnackBar::kMargin - 1);
        QVERIFY(host.rect().contains(second->geometry()));

        host.resize(400, 300);
        QCOMPARE(second->geometry().bottom(), 300 - AppSnackBar::kMargin - 1);
        // In a narrow host the bar fills the width between the two margins.
        QCOMPARE(second->width(), 400 - 2 * AppSnackBar::kMargin);
    }

    // A bar of controls at the bottom keeps its buttons reachable: the snack bar sits above it
    // while it shows, and at the bottom again once it is gone.
    void snackBarKeepsClearOfAMarkedBottomBar()
    {
        QWidget host;
        host.resize(400, 300);
        auto* page = new QWidget(&host);
        page->setGeometry(0, 0, 400, 300);
        // The marked bar is a grandchild of the host, so looking only at the host's direct
        // children would miss it.
        auto* bar = new QWidget(page);
        bar->setGeometry(0, 252, 400, 48);
        bar->setProperty(AppSnackBar::kKeepClearProperty, true);
        host.show();
        AppSnackBar* shown = AppSnackBar::show(&host, QStringLiteral("Copied"));
        // The top of the marked bar, 252, takes the place of the host's bottom edge at 300.
        QCOMPARE(shown->geometry().bottom(), 252 - AppSnackBar::kMargin - 1);
        bar->hide();
        // The position is checked after a resize, which makes the host place the snack bar again
        // with the marked bar hidden.
        host.resize(400, 320);
        QCOMPARE(shown->geometry().bottom(), 320 - AppSnackBar::kMargin - 1);
    }

    void snackBarClosesAfterItsDuration()
    {
        QWidget host;
        host.resize(400, 300);
        host.show();
        AppSnackBar::show(&host, QStringLiteral("short"), AppSnackBar::Tint::normal, 30ms);
        QVERIFY(AppSnackBar::current(&host) != nullptr);
        // The limit of 1000 ms is far above the 30 ms duration, so a slow machine does not fail
        // the test, but a bar that ignored its duration for longer would.
        QTRY_VERIFY_WITH_TIMEOUT(AppSnackBar::current(&host) == nullptr, 1000);
    }
};

MIRT_REGISTER_QTEST(AlertAndSnackBarTest)
#include "alert_and_snack_bar_test.moc"
