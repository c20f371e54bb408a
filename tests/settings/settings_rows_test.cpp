/*
 * Puts settings rows into a small real window, clicks them and checks what they report back. The
 * window is rebuilt around a test function with a column layout and a toast layer, and widgets
 * parented to it die with it. Results are read through locals that the callbacks capture by
 * reference and through the widgets' own accessors. Geometry and mouse checks depend on pending
 * events being processed first, because a layout settles only in the event loop.
 */
#include "qtest_registry.h"

#include "ui_kit/settings/settings_copy_trailing.h"
#include "ui_kit/settings/settings_field_label.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_leading_icon.h"
#include "ui_kit/settings/settings_list_tile_trailing_placeholder.h"
#include "ui_kit/settings/settings_switch.h"
#include "ui_kit/settings/settings_switch_list_tile.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::ui_kit;

// Qt Test calls init and cleanup around each test function and each data row, so m_window and its
// toasts do not carry over from one to the next.
class SettingsRowsTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    // The returned tile belongs to m_window and is valid until cleanup; callers must not delete
    // it.
    SettingsListTile* addTile(SettingsListTileOptions options)
    {
        auto* tile = new SettingsListTile(std::move(options), m_window.get());
        m_window->layout()->addWidget(tile);
        tile->show();
        // The window is already visible, so the new tile gets its geometry from a posted layout
        // request. Without this pass, rect().center() and title positions could be read from stale
        // sizes.
        QApplication::processEvents();
        return tile;
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        // Passing the window as parent installs the layout on it, which is what m_window->layout()
        // later returns.
        new QVBoxLayout(m_window.get());
        m_window->resize(480, 400);
        ToastLayer::install(m_window.get());
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void disabledTileIgnoresClicksAndDimsItsTexts()
    {
        int taps = 0;
        SettingsListTileOptions options;
        options.title = QStringLiteral("Title");
        options.subtitle = QStringLiteral("Subtitle");
        options.trailing = new SettingsListTileTrailingPlaceholder;
        options.onTap = [&taps] { ++taps; };
        options.enabled = false;
        SettingsListTile* tile = addTile(std::move(options));
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QCOMPARE(taps, 0);
        // Rounding absorbs the colour's limited precision: an alpha near 0.38 gives 38.
        QCOMPARE(qRound(tile->titleColor().alphaF() * 100), 38);
        QCOMPARE(qRound(tile->subtitleColor().alphaF() * 100), 38);
        QVERIFY(tile->trailing()->isVisible());

        tile->setTileEnabled(true);
        // The same tile is clicked again, so the count of exactly 1 also shows that the click made
        // while disabled was dropped, not kept for later.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QCOMPARE(taps, 1);
        QCOMPARE(tile->titleColor().alphaF(), 1.0f);
    }

    void titleStartsAtTheInsetWithoutAnIcon()
    {
        SettingsListTileOptions plain;
        plain.title = QStringLiteral("Plain");
        plain.contentInsets = QMarginsF(20, 8, 20, 8);
        SettingsListTile* withoutIcon = addTile(std::move(plain));
        SettingsListTileOptions iconic;
        iconic.title = QStringLiteral("Icon");
        iconic.contentInsets = QMarginsF(20, 8, 20, 8);
        iconic.leadingIcon = new SettingsListTileLeadingIcon(
            QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                           "<rect width='24' height='24'/></svg>"));
        SettingsListTile* withIcon = addTile(std::move(iconic));
        // mapTo gives x in the tile's own coordinates even when the label sits inside nested
        // widgets, where x() would be relative to its direct parent.
        auto titleX = [](SettingsListTile* tile) {
            return tile->titleLabel()->mapTo(tile, QPoint(0, 0)).x();
        };
        QCOMPARE(titleX(withoutIcon), 20);
        // The -1 turns the strict comparison into "at least": with an icon 24 wide the bound is
        // 43, so the title may start at 44 or further right.
        QVERIFY(titleX(withIcon) > 20 + withIcon->leadingIcon()->width() - 1);
    }

    void switchRowTextAndSwitchFlipOnce_data()
    {
        QTest::addColumn<bool>("onText");
        QTest::newRow("text") << true;
        QTest::newRow("switch") << false;
    }
    void switchRowTextAndSwitchFlipOnce()
    {
        QFETCH(bool, onText);
        QList<bool> changes;
        auto* row = new SettingsSwitchListTile(QStringLiteral("Wrap lines"), std::nullopt, false,
                                               [&changes](bool v) { changes << v; },
                                               m_window.get());
        m_window->layout()->addWidget(row);
        row->show();
        QApplication::processEvents();
        QWidget* target = onText ? row->textArea() : static_cast<QWidget*>(row->switchButton());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        // Comparing the whole list checks the count as well as the value. A click handled by both
        // the row and the switch would give {true, false} and leave the switch off.
        QCOMPARE(changes, QList<bool>{true});
        QVERIFY(row->switchButton()->isChecked());
    }

    void requiredLabelWithInfoShowsItsPartsInOrder()
    {
        int infos = 0;
        auto* label = new SettingsFieldLabel(QStringLiteral("Choose import source"), true,
                                             [&infos] { ++infos; }, m_window.get());
        m_window->layout()->addWidget(label);
        label->show();
        QApplication::processEvents();
        QCOMPARE(label->markLabel()->text(), QStringLiteral("*"));
        QVERIFY(label->textLabel()->x() < label->markLabel()->x());
        QVERIFY(label->markLabel()->x() < label->infoButton()->x());
        QCOMPARE(label->accessibleName(), QStringLiteral("Choose import source (required)"));
        QCOMPARE(label->infoButton()->toolTip(), QStringLiteral("Choose import source"));
        label->infoButton()->click();
        QCOMPARE(infos, 1);

        // Built without the flag and the callback, the label has neither mark nor info button, so
        // both accessors return null and must be checked before use.
        SettingsFieldLabel optional(QStringLiteral("Title"));
        QCOMPARE(optional.accessibleName(), QStringLiteral("Title"));
        QVERIFY(optional.markLabel() == nullptr && optional.infoButton() == nullptr);
    }

    void copyConfirmsOnlyWhileTheRowLives()
    {
        auto* kept = new SettingsCopyTrailing(QStringLiteral("v1"), QStringLiteral("Copied"),
                                              m_window.get());
        kept->button()->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("v1"));
        QTRY_COMPARE(ToastLayer::of(m_window.get())->messages(), QStringList{"Copied"});

        auto* removed = new SettingsCopyTrailing(QStringLiteral("v2"), QStringLiteral("Gone"),
                                                 m_window.get());
        removed->button()->click();
        // Deleted before control returns to the event loop, so a confirmation still pending has no
        // row left to speak for.
        delete removed;
        // Gives a late toast time to appear; otherwise the check below could pass just because
        // nothing had run yet.
        QTest::qWait(20);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("v2"));
        QCOMPARE(ToastLayer::of(m_window.get())->messages(), QStringList{"Copied"});
    }
};

MIRT_REGISTER_QTEST(SettingsRowsTest)
#include "settings_rows_test.moc"
