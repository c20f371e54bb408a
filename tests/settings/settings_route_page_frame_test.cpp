// A settings page shown as a route in a narrow window: Escape goes back like its back arrow,
// also when nothing on the page had the keyboard yet.
#include "qtest_registry.h"
#include "settings/settings_route_page_frame.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using mirt::settings::SettingsRoutePageFrame;

class SettingsRoutePageFrameTest final : public QObject {
    Q_OBJECT
private slots:
    void escapeGoesBack_data()
    {
        QTest::addColumn<bool>("fieldFocused");
        QTest::newRow("from a text field") << true;
        QTest::newRow("without a text field") << false;
    }

    void escapeGoesBack()
    {
        QFETCH(bool, fieldFocused);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* body = new QWidget;
        auto* field = new QLineEdit(body);
        field->setText(QStringLiteral("Hello world"));
        int backs = 0;
        column->addWidget(new SettingsRoutePageFrame(QStringLiteral("Font"), body, [&backs] { ++backs; }));
        window.resize(500, 800);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (fieldFocused)
            field->setFocus();
        else
            field->setFocusPolicy(Qt::NoFocus);
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(backs, 1);
        // A modified Escape is someone else's.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(backs, 1);
    }
};

MIRT_REGISTER_QTEST(SettingsRoutePageFrameTest)
#include "settings_route_page_frame_test.moc"
