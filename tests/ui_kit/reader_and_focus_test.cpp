/*
 * Checks the names that widgets give to a screen reader and the ring that marks a control focused
 * by the keyboard. initTestCase sets the style and installs both features once, and the cases rely
 * on that having run. The theme and the active localization are shared by the process, so changes
 * to them have to be put back: cleanup does so for the theme, and the language case does it
 * itself.
 */
#include "platform/localized_text.h"
#include "qtest_registry.h"
#include "ui_kit/accessible_name_fallback.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme.h"
#include "ui_kit/keyboard_focus_ring.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace mirt::ui_kit;

namespace {

// Goes through QAccessible, the way a screen reader asks, instead of accessibleName(), which holds
// just what was set on the widget. The result is used at once, so the widget must be one that Qt
// has an accessible interface for.
QString readName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// A window with an icon button beside another and a text field, its first button focused by
// the keyboard.
struct FocusWindow {
    // Declared first because the initialisers below pass its address as the parent. The window
    // then owns the two buttons and the field, so the raw pointers need no delete.
    QWidget window;
    QToolButton* first = new QToolButton(&window);
    QToolButton* second = new QToolButton(&window);
    QLineEdit* field = new QLineEdit(&window);

    FocusWindow()
    {
        auto* row = new QHBoxLayout(&window);
        for (QToolButton* button : {first, second}) {
            button->setFixedSize(24, 24);
            // Tab focus alone means that a click does not move the focus here. The ring case
            // depends on this when it clicks `second` and later sets its focus by hand.
            button->setFocusPolicy(Qt::TabFocus);
            row->addWidget(button);
        }
        row->addWidget(field);
        window.resize(200, 40);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window, so the cases cannot check focus before
        // this has taken effect.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
};

// Whether the top edge of `image` holds `colour`, where a ring round it passes.
bool topEdgeShows(const QImage& image, const QColor& colour)
{
    // Looks at the top three rows and the five middle columns: in an image 24 wide, x runs from 10
    // to 14. The colour must match exactly, so a pixel blended at the ring's edge does not count,
    // but one solid pixel is enough.
    for (int y = 0; y < 3; ++y)
        for (int x = image.width() / 2 - 2; x <= image.width() / 2 + 2; ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

bool ringOn(const QWidget* widget)
{
    // The ring is a child of the control it marks, so its parent tells where it is; null means
    // that no ring is shown.
    QWidget* ring = KeyboardFocusRing::shownRing();
    return ring != nullptr && ring->parentWidget() == widget;
}

} // namespace

class ReaderAndFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppStyle::apply(AppTheme::base(AppBrightness::light));
        AccessibleNameFallback::install();
        KeyboardFocusRing::install();
    }

    // Runs after each case and each data row, even when a check has returned early, so the dark
    // theme set by the ring case does not reach the next one.
    void cleanup() { AppStyle::apply(AppTheme::base(AppBrightness::light)); }

    void controlsReadAsWhatTheyShow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("icon button: its tool tip") << "icon button"
                                                   << "Preview";
        QTest::newRow("button with text: its text") << "text button"
                                                    << "Save";
        QTest::newRow("field: its placeholder") << "field"
                                                << "Search notes";
        QTest::newRow("field with a label: the label") << "labelled field"
                                                       << "Title";
        QTest::newRow("a name given on purpose stays") << "named button"
                                                       << "Own name";
    }
    void controlsReadAsWhatTheyShow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QWidget* control = nullptr;
        if (kind == QLatin1String("icon button") || kind == QLatin1String("named button")) {
            auto* button = new QToolButton(&window);
            if (kind == QLatin1String("named button"))
                button->setAccessibleName(QStringLiteral("Own name"));
            // The named button gets this tool tip too, so its row shows that a name set on purpose
            // wins over the tip.
            button->setToolTip(QStringLiteral("Preview"));
            control = button;
        } else if (kind == QLatin1String("text button")) {
            auto* button = new QPushButton(QStringLiteral("Save"), &window);
            // Differs from the button's text, so the result tells which of the two was read.
            button->setToolTip(QStringLiteral("Saves the note"));
            control = button;
        } else {
            auto* field = new QLineEdit(&window);
            // Kept for the labelled field as well, which must still read as "Title": the label
            // goes before the placeholder.
            field->setPlaceholderText(QStringLiteral("Search notes"));
            if (kind == QLatin1String("labelled field")) {
                auto* label = new QLabel(QStringLiteral("Title"), &window);
                label->setBuddy(field);
                row->addWidget(label);
            }
            control = field;
        }
        row->addWidget(control);
        window.show();
        QCOMPARE(readName(control), name);
    }

    // A derived name follows its source: a new tool tip, and a placeholder set again on a
    // language switch.
    void derivedNamesFollowTheirSource()
    {
        QWidget window;
        auto* button = new QToolButton(&window);
        auto* field = new QLineEdit(&window);
        button->setToolTip(QStringLiteral("Preview"));
        field->setPlaceholderText(QStringLiteral("Search notes..."));
        window.show();
        // Reading the name before the change makes sure that a name derived earlier does not
        // stick.
        QCOMPARE(readName(field), QStringLiteral("Search notes..."));
        button->setToolTip(QStringLiteral("预览"));
        QCOMPARE(readName(button), QStringLiteral("预览"));
        auto& localization = mirt::platform::ActiveLocalization::instance();
        // The instance is shared by the process, so the kind found here is put back at the end for
        // the cases that follow.
        const auto before = localization.kind();
        field->setPlaceholderText(QStringLiteral("搜索笔记..."));
        localization.setKind(mirt::platform::LocalizationKind::ZhCn);
        QTRY_COMPARE(readName(field), QStringLiteral("搜索笔记..."));
        localization.setKind(before);
    }

    // The ring shows for focus the keyboard gave, in the theme's primary colour, and goes with
    // a click; a text field has none.
    void ringMarksKeyboardFocusOnly()
    {
        FocusWindow w;
        // Starts from focus without a ring, so the Tab focus that follows is a real change.
        w.field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(w.field->hasFocus());
        QVERIFY(KeyboardFocusRing::shownRing() == nullptr);
        w.first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.first->hasFocus());
        QTRY_VERIFY(ringOn(w.first));
        const QColor lightPrimary = AppTheme::base(AppBrightness::light).scheme.primary;
        // Grabbing the window instead of the button takes in whatever is drawn over that area. The
        // second button, which has no ring, shows that the colour does not come from the button
        // itself.
        QVERIFY(topEdgeShows(w.window.grab(w.first->geometry()).toImage(), lightPrimary));
        QVERIFY(!topEdgeShows(w.window.grab(w.second->geometry()).toImage(), lightPrimary));

        // A live switch of the theme redraws it in the new one's colour.
        AppStyle::apply(AppTheme::base(AppBrightness::dark));
        QTRY_VERIFY(topEdgeShows(w.window.grab(w.first->geometry()).toImage(),
                                 AppTheme::base(AppBrightness::dark).scheme.primary));

        // `second` takes no focus from a click, so `first` keeps the focus and it is the click
        // itself that removes the ring.
        QTest::mouseClick(w.second, Qt::LeftButton);
        QTRY_VERIFY(KeyboardFocusRing::shownRing() == nullptr);
        w.second->setFocus(Qt::MouseFocusReason);
        // No change is expected, so there is nothing to poll for; the short wait lets queued
        // events run before the check.
        QTest::qWait(20);
        QVERIFY(KeyboardFocusRing::shownRing() == nullptr);

        w.field->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        QVERIFY(KeyboardFocusRing::shownRing() == nullptr);
        w.second->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(ringOn(w.second));
    }
};

MIRT_REGISTER_QTEST(ReaderAndFocusTest)
#include "reader_and_focus_test.moc"
