#include "qtest_registry.h"
#include "theme_audit.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/theme_binding.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::ui_kit;

Q_DECLARE_METATYPE(AppBrightness)

namespace {

AppTheme themeOf(AppBrightness brightness, const QString& family = {})
{
    AppTheme theme = AppTheme::base(brightness);
    // Every role of the dark scheme told apart from the light one's.
    if (brightness == AppBrightness::dark)
        theme.scheme = mirt::test::distinctScheme(theme.scheme, AppColorScheme::light());
    theme.fontFamily = family;
    return DesktopCompactThemeApply::applyIfNeeded(
        theme, DesktopCompactTypography::userScaleForTextSize(14));
}

// A panel built in one look, as screens build themselves: pictures of icons in labels and on
// buttons, a style sheet of its own and labels in the interface font.
struct Panel {
    QWidget root;
    QLabel* icon = nullptr;
    QToolButton* button = nullptr;
    QLabel* styled = nullptr;
    QLabel* title = nullptr;

    Panel()
    {
        const AppTheme theme = AppStyle::appliedTheme().value();
        auto* column = new QVBoxLayout(&root);
        icon = new QLabel;
        ThemeBinding::setLabelIcon(
            icon, AppIcons::icon(AppIcon::folder, theme.scheme.onSurfaceVariant, 20), 20);
        button = new QToolButton;
        button->setIconSize(QSize(18, 18));
        // A picture rendered whole, as the publishing and exchange icons are.
        button->setIcon(AppIcons::themedPixmaps(
            [](const QColor& ink, int side, qreal ratio) {
                QPixmap pixmap(QSize(side, side) * ratio);
                pixmap.fill(ink);
                pixmap.setDevicePixelRatio(ratio);
                return pixmap;
            },
            theme.scheme.primary, 18));
        styled = new QLabel(QStringLiteral("Hint"));
        ThemeBinding::bind(styled, [this](const AppTheme& now) {
            // A colour the scheme does not hold as such: only a restyle can follow it.
            styled->setStyleSheet(QStringLiteral("color: %1;")
                                      .arg(now.scheme.onSurfaceVariant.name()));
        });
        title = new QLabel(QStringLiteral("All Notes"));
        title->setFont(theme.font(AppTextRole::titleSmall));
        for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(styled), static_cast<QWidget*>(title)})
            column->addWidget(w);
    }
};

} // namespace

class ThemeSwitchTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppStyle::apply(themeOf(AppBrightness::light)); }

    // Light to dark and back, built in either: nothing keeps a colour of the other scheme.
    void looksFollowEverySwitch_data()
    {
        QTest::addColumn<AppBrightness>("built");
        QTest::newRow("built light") << AppBrightness::light;
        QTest::newRow("built dark") << AppBrightness::dark;
    }

    void looksFollowEverySwitch()
    {
        QFETCH(AppBrightness, built);
        const AppBrightness other =
            built == AppBrightness::light ? AppBrightness::dark : AppBrightness::light;
        AppStyle::apply(themeOf(built));
        Panel panel;
        for (const AppBrightness now : {other, built, other}) {
            const AppTheme before = AppStyle::appliedTheme().value();
            AppStyle::apply(themeOf(now));
            const QStringList stale = mirt::test::staleSchemeColours(
                &panel.root, themeOf(now).scheme, before.scheme);
            QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
        }
    }

    // The audit itself sees a picture drawn once and kept.
    void auditFindsAPictureTintedOnce()
    {
        AppStyle::apply(themeOf(AppBrightness::light));
        QWidget root;
        // An icon painted once into a picture.
        auto* baked = new QLabel(&root);
        baked->setPixmap(
            AppIcons::icon(AppIcon::folder, themeOf(AppBrightness::light).scheme.onSurfaceVariant, 20)
                .pixmap(20, 20));
        AppStyle::apply(themeOf(AppBrightness::dark));
        QCOMPARE(mirt::test::staleSchemeColours(&root, themeOf(AppBrightness::dark).scheme,
                                                themeOf(AppBrightness::light).scheme)
                     .size(),
                 1);
    }

    // A label given the interface font keeps following it: a font chosen later, and the
    // platform's again once that one is deleted.
    void labelsFollowTheInterfaceFont()
    {
        const QString chosen = QStringLiteral("DejaVu Serif");
        AppStyle::apply(themeOf(AppBrightness::light));
        Panel builtBefore;
        AppStyle::apply(themeOf(AppBrightness::light, chosen));
        QCOMPARE(builtBefore.title->font().family(), chosen);
        QCOMPARE(builtBefore.title->font().pixelSize(),
                 themeOf(AppBrightness::light).font(AppTextRole::titleSmall).pixelSize());
        Panel builtWith;
        AppStyle::apply(themeOf(AppBrightness::dark));
        for (QWidget* root : {&builtBefore.root, &builtWith.root}) {
            const QStringList left = mirt::test::widgetsDrawingFamily(root, chosen);
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        }
    }

    // A radio button's ring is drawn in the outline colour and its dot in primary, so both
    // read on a dark page.
    void radioButtonsReadInDark()
    {
        const AppTheme dark = themeOf(AppBrightness::dark);
        AppStyle::apply(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&page);
        auto* off = new QRadioButton(QStringLiteral("Off"));
        auto* on = new QRadioButton(QStringLiteral("On"));
        on->setChecked(true);
        layout->addWidget(off);
        layout->addWidget(on);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto countOf = [](QWidget* w, const QColor& colour) {
            const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) | 0xFF000000u) == (colour.rgb() | 0xFF000000u))
                        ++count;
            return count;
        };
        QVERIFY(countOf(off, dark.scheme.outline) >= 12);
        QVERIFY(countOf(on, dark.scheme.primary) >= 12);
    }
};

MIRT_REGISTER_QTEST(ThemeSwitchTest)
#include "theme_switch_test.moc"
