/*
 * Shows a message in a window of its own and reads the stored theme and language without the
 * application's container. The two stored lookups each open a short-lived container and fall back
 * to the system's setting when the store gives nothing usable. Their results are plain values that
 * a caller can use to prepare show(), which returns at once and reports the end through onClosed.
 * Closing the window relies on a running event loop.
 */
#include "shell/standalone_notice.h"

#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/app_localizations.h"
#include "shell/app_localizations_delegate.h"
#include "shell/locale_notifier.h"
#include "shell/locale_resolution.h"
#include "shell/my_app.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_style.h"
#include "ui_kit/theme_mode_notifier.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace mirt::shell {

namespace {

// Leaves room for the dialog at its greatest width with the margin on both sides.
constexpr int kWindowWidth = ui_kit::AppAlertDialog::kMaxWidth + 2 * ui_kit::AppAlertDialog::kWindowMargin;

} // namespace

QWidget* StandaloneNotice::show(const QString& title, const QString& text, const QString& okLabel,
                                const ui_kit::AppTheme& theme, std::function<void()> onClosed)
{
    ui_kit::AppStyle::apply(theme);

    auto* window = new QWidget(nullptr, Qt::Dialog);
    window->setObjectName(QStringLiteral("StandaloneNotice"));
    window->setWindowTitle(title);
    // The window deletes itself when closed, so the pointer returned below must not be used after
    // that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window is the dialog's card: the same colour all round, no scrim.
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#StandaloneNotice { background: %1; }")
                              .arg(ui_kit::AppStyle::cssColor(theme.scheme.surfaceContainerHigh)));

    auto* dialog = new ui_kit::AppAlertDialog();
    dialog->setTitle(title);
    dialog->setText(text);
    dialog->addAction({QStringLiteral("ok"), okLabel, ui_kit::AppAlertActionStyle::filled});
    dialog->setBarrierOpacity(0);

    auto pending = std::make_shared<std::function<void()>>(std::move(onClosed));
    QPointer<QWidget> guard(window);
    QObject::connect(dialog, &ui_kit::AppAlertDialog::finished, [pending, guard] {
        // The callback is taken out of the shared holder before it runs, so a repeated finished
        // signal finds it empty and it runs at most once. An empty onClosed is skipped in the same
        // way.
        if (auto done = std::exchange(*pending, {}))
            done();
        // The dialog goes with its layer; the window follows a turn later.
        if (guard)
            QTimer::singleShot(0, guard.data(), [guard] {
                if (guard)
                    guard->close();
            });
    });
    // A provisional size, as the height is not known until the dialog is open and can be measured.
    window->resize(kWindowWidth, kWindowWidth / 2);
    window->show();
    dialog->open(window);
    // Sized once the dialog has taken the theme's fonts.
    const int height = dialog->heightForWidth(ui_kit::AppAlertDialog::kMaxWidth);
    // The text decides the height: what the dialog needs at its full width, plus the margin above
    // and below. The fixed size keeps the user from resizing the window.
    window->setFixedSize(kWindowWidth, height + 2 * ui_kit::AppAlertDialog::kWindowMargin);
    return window;
}

ui_kit::AppTheme StandaloneNotice::storedTheme()
{
    // Starts from the system's look, which only a stored light or dark mode replaces: on a dark
    // system a stored light mode gives false, while the mode "system" leaves true.
    bool dark = MyApp::platformPrefersDark();
    try {
        platform::ProviderContainer container;
        ui_kit::ThemeModeNotifier& mode = container.read(ui_kit::themeModeProvider);
        // Loaded explicitly, so that the state read next reflects the stored mode.
        mode.loadStoredModeNow();
        if (mode.state() != ui_kit::ThemeMode::system)
            dark = mode.state() == ui_kit::ThemeMode::dark;
    } catch (...) {
        // An unreadable store leaves the system's look.
    }
    return MyApp::buildTheme(dark ? ui_kit::AppBrightness::dark : ui_kit::AppBrightness::light,
                             std::nullopt, 1.0);
}

platform::LocalizationKind StandaloneNotice::storedLanguage()
{
    // Holds either the stored locale alone or, when it is missing or cannot be parsed, the
    // system's whole list in its order of preference.
    QList<AppLocale> candidates;
    try {
        platform::ProviderContainer container;
        const auto stored = container.read(platform::preferencesStoreProvider)
                                .getString(LocaleNotifier::kPreferenceKey);
        if (const auto locale = stored ? LocaleNotifier::parseStoredLocale(*stored) : std::nullopt)
            candidates.append(*locale);
    } catch (...) {
        // An unreadable store leaves the system's language.
    }
    if (candidates.isEmpty())
        candidates = systemPreferredLocales();
    // The candidates are matched against the supported locales first, so the kind returned belongs
    // to a language the application has texts for.
    return AppLocalizationsDelegate::load(resolveLocale(candidates, supportedLocales())).kind();
}

} // namespace mirt::shell
