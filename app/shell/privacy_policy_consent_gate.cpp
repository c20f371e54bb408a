/*
 * Compares the policy version stored in the documents folder with the current one and, if they
 * differ, shows a modal card and waits for the answer. Agreement is written to the file and
 * reported through the options; declining is reported and then ends the application. The options
 * carry the effects on the outside, such as opening addresses, quitting and the consent callbacks,
 * and standardOptions joins them to the real services. The dialog's callbacks use the gate itself,
 * so it must live as long as the card is open.
 */
#include "shell/privacy_policy_consent_gate.h"

#include "analytics/analytics_consent.h"
#include "analytics/analytics_consent_provider.h"
#include "platform/address_opener.h"
#include "platform/atomic_file.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "platform/user_launcher.h"
#include "shell/app_localizations.h"
#include "shell/app_routes.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/policy_consent_dialog.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

MIRT_LOGGING_CATEGORY(lcPolicyConsent, "mirt.shell.policy_consent")

namespace mirt::shell {

namespace {

// The application's own legal pages open from disk; anything else only as a web address.
bool openInSystemBrowser(platform::AddressOpener& opener, const QUrl& address)
{
    // A local page has to be installed before the desktop can open it. If that fails, false goes
    // back to openLegalDocument, which shows the error toast.
    if (address.isLocalFile()) {
        if (!LegalDocumentsConfig::ensureInstalled(address))
            return false;
        return platform::UserLauncher::openWithDesktop(address);
    }
    return opener.open(address);
}

} // namespace

PrivacyPolicyConsentGate::PrivacyPolicyConsentGate(Options options)
    : m_options(std::move(options))
{}

PrivacyPolicyConsentGate::Options
PrivacyPolicyConsentGate::standardOptions(platform::ProviderContainer& container)
{
    Options options;
    // The path is copied, so this must run after the bootstrap state has it. With an empty path
    // each check asks for consent and saving fails.
    options.documentsRoot = container.read(coreLibraryBootstrapProvider).state().documentsPath;
    // The callbacks below keep plain pointers to these services, which must outlive the options.
    platform::AddressOpener* opener = &container.read(platform::addressOpenerProvider);
    options.openExternal = [opener](const QUrl& address) {
        return openInSystemBrowser(*opener, address);
    };
    options.exitApplication = [](int code) { QCoreApplication::exit(code); };
    analytics::AnalyticsConsent* consent = &container.read(analytics::analyticsConsentProvider);
    options.onConsentInForce = [consent] { consent->grant(); };
    options.onConsentDeclined = [consent] { consent->decline(); };
    options.resolvedLocale = [](const QWidget* widget) {
        const AppLocalizations* texts = AppLocalizations::of(widget);
        // Without localised texts for the widget, the legal documents are looked up for English.
        return texts != nullptr ? texts->locale() : AppLocale{QStringLiteral("en"), {}, {}};
    };
    return options;
}

QString PrivacyPolicyConsentGate::policyFilePath(const QString& documentsRoot)
{
    return QDir(documentsRoot).filePath(kPolicyVersionFileName);
}

std::optional<QByteArray> PrivacyPolicyConsentGate::readFile(const QString& path)
{
    QFile file(path);
    // A folder of that name is refused as well. No value means unreadable, while an empty file
    // gives an empty array.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The result holds whether consent is needed, then whether this counts as a first run. Each
// failure asks for consent, so a broken file or folder is not taken for an agreement.
PolicyCheckResult PrivacyPolicyConsentGate::checkPolicyVersionState() const
{
    const QString& documentsRoot = m_options.documentsRoot;
    if (documentsRoot.isEmpty()) {
        qCCritical(lcPolicyConsent).noquote()
            << "Checking the privacy policy version failed: documents folder unknown";
        return {true, true};
    }
    const QString path = policyFilePath(documentsRoot);
    const QFileInfo info(path);
    // Tested apart from reading because a missing file is the normal first run and is not logged,
    // unlike one that cannot be read.
    if (!info.exists())
        return {true, true};
    // A reader given in the options replaces the file access, but only for a path that exists.
    const std::optional<QByteArray> content =
        m_options.readPolicyFile ? m_options.readPolicyFile(path) : readFile(path);
    if (!content) {
        qCCritical(lcPolicyConsent).noquote()
            << QStringLiteral("Checking the privacy policy version failed: cannot read ") + path;
        return {true, true};
    }
    // Trimming lets a file that ends in a line break still match.
    const QString accepted = QString::fromUtf8(*content).trimmed();
    if (accepted == kCurrentPolicyVersion)
        return {false, false};
    // A readable file with another version means a returning user, who gets the text about changes
    // and not the welcome.
    return {true, false};
}

bool PrivacyPolicyConsentGate::saveCurrentPolicyVersion(const QString& documentsRoot)
{
    if (documentsRoot.isEmpty()) {
        qCCritical(lcPolicyConsent).noquote()
            << "Saving the privacy policy version failed: documents folder unknown";
        return false;
    }
    const QString path = policyFilePath(documentsRoot);
    // The parent folder may not exist yet, and the write below needs it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCCritical(lcPolicyConsent).noquote()
            << QStringLiteral("Saving the privacy policy version failed: ") + path;
        return false;
    }
    // The writer returns the reason for a failure; empty text means success.
    const QString failure = platform::writeFileAtomically(path, kCurrentPolicyVersion.toUtf8());
    if (!failure.isEmpty()) {
        qCCritical(lcPolicyConsent).noquote()
            << QStringLiteral("Saving the privacy policy version failed: ") + path +
                   QStringLiteral(" ") + failure;
        return false;
    }
    return true;
}

// Stored consent is put in force without showing anything. Otherwise the card is shown, and only a
// true answer leads to saving. If showing it throws, the error is logged and agreed stays false,
// so nothing is saved.
QCoro::Task<void> PrivacyPolicyConsentGate::ensureAcceptedAfterLaunch(QWidget* context)
{
    QPointer<QWidget> guard(context);
    const PolicyCheckResult check = checkPolicyVersionState();
    // Comes before the visibility test, so consent given earlier takes effect even when the window
    // is hidden or gone.
    if (!check.needsConsent && m_options.onConsentInForce)
        m_options.onConsentInForce();
    if (!guard || !guard->isVisible() || !check.needsConsent)
        co_return;
    bool agreed = false;
    try {
        agreed = co_await showPolicyConsentDialog(guard, check.isFirstRun);
    } catch (...) {
        platform::Logging::logFailure(
            lcPolicyConsent(), QStringLiteral("Showing the privacy policy dialog failed: "),
            std::current_exception(), platform::Logging::captureStackTrace());
    }
    if (!agreed)
        co_return;
    // A failed save is logged there and does not stop the consent for this run. The stored version
    // then stays as it was, so the next check asks again.
    saveCurrentPolicyVersion(m_options.documentsRoot);
    if (m_options.onConsentInForce)
        m_options.onConsentInForce();
}

QCoro::Task<bool> PrivacyPolicyConsentGate::showPolicyConsentDialog(QWidget* context,
                                                                    bool isFirstRun)
{
    // The root navigator's widget is preferred, but only if it is in the same window as the
    // caller. Otherwise the card would open over a different window.
    QWidget* anchor = appRootNavigatorKey().currentWidget();
    if (anchor == nullptr || anchor->window() != context->window())
        anchor = context;
    const AppLocalizations* texts = AppLocalizations::of(context);
    const bool chinese = texts != nullptr && texts->isChinese();

    auto* overlay = new ui_kit::ModalOverlay(anchor);
    overlay->setObjectName(QStringLiteral("PolicyConsentOverlay"));
    // Nothing behind the card answers a key until it is answered.
    overlay->setHoldsEveryKey(true);
    QColor scrim = ui_kit::AppThemeNotifier::of(anchor).scheme.scrim;
    // A theme without a scrim colour falls back to black. The alpha is set afterwards, so either
    // colour gets the same opacity.
    if (!scrim.isValid())
        scrim = Qt::black;
    scrim.setAlphaF(float(kBarrierOpacity));
    overlay->setBarrierColor(scrim);
    overlay->setAccessibleName(QCoreApplication::translate("QShortcut", "Dismiss"));

    auto* dialog = new PolicyConsentDialog(isFirstRun, chinese);
    // Shared by the placement function and the animation: each tick writes the scale and the next
    // layout reads it.
    auto scale = std::make_shared<double>(kEnterStartScale);
    overlay->setSurface(dialog, [dialog, scale](const QRect& area, const QWidget&) {
        return dialog->placementIn(area, *scale);
    });
    m_dialog = dialog;
    m_overlay = overlay;

    // The barrier and Escape do nothing: only the two buttons answer.
    auto completion = std::make_shared<ui_kit::ModalCompletion>();
    // The order matters: closing the overlay reports false through the connection below, and that
    // must not arrive before the true.
    QObject::connect(dialog, &PolicyConsentDialog::agreed, overlay, [completion, overlay] {
        completion->finish(true);
        overlay->close();
    });
    // An overlay closed in some other way counts as no agreement, which also keeps the coroutine
    // from waiting forever.
    QObject::connect(overlay, &ui_kit::ModalOverlay::closed, completion.get(),
                     [completion] { completion->finish(false); });
    // Declining neither closes the overlay nor finishes the wait, so the card stays up while the
    // application quits. The refusal is reported first, because exit begins the shutdown.
    QObject::connect(dialog, &PolicyConsentDialog::declined, overlay, [this] {
        qCInfo(lcPolicyConsent) << "Privacy policy declined, quitting";
        if (m_options.onConsentDeclined)
            m_options.onConsentDeclined();
        if (m_options.exitApplication)
            m_options.exitApplication(0);
    });
    QObject::connect(dialog, &PolicyConsentDialog::linkActivated, dialog,
                     [this, dialog](LegalDocument document) {
                         openLegalDocument(dialog, document);
                     });

    // Fades in while it grows from 96 % to its full size.
    auto* fade = new QGraphicsOpacityEffect(overlay);
    // Fully transparent before the overlay opens, so the card does not flash at full strength
    // before the first tick.
    fade->setOpacity(0.0);
    overlay->setGraphicsEffect(fade);
    auto* enter = new QVariantAnimation(overlay);
    enter->setDuration(kEnterMs);
    enter->setStartValue(0.0);
    enter->setEndValue(1.0);
    enter->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(enter, &QVariantAnimation::valueChanged, overlay,
                     [overlay, fade, scale](const QVariant& value) {
                         // The value is already eased. At t = 0.5 the card is half opaque and,
                         // starting from 0.96, its scale is 0.96 + 0.04 * 0.5 = 0.98.
                         const double t = value.toDouble();
                         fade->setOpacity(t);
                         *scale = kEnterStartScale + (1.0 - kEnterStartScale) * t;
                         overlay->relayout();
                     });
    // Removing the effect also deletes fade, which valueChanged writes to, so it has to wait until
    // the animation has ended.
    QObject::connect(enter, &QVariantAnimation::finished, overlay, [overlay] {
        // Drawn without the effect from now on: text stays sharp and painting cheap.
        overlay->setGraphicsEffect(nullptr);
    });
    overlay->open();
    // Focus is given once the overlay is open, so the keyboard starts on the agree button.
    dialog->agreeButton()->setFocus(Qt::OtherFocusReason);
    enter->start(QAbstractAnimation::DeleteWhenStopped);

    // The coroutine rests here until a button or the closing overlay answers. Nothing after it
    // touches the widgets, which may be gone by then.
    const QVariant result = co_await completion->wait();
    co_return result.toBool();
}

void PrivacyPolicyConsentGate::openLegalDocument(QWidget* dialog, LegalDocument document)
{
    const AppLocale locale = m_options.resolvedLocale ? m_options.resolvedLocale(dialog)
                                                      : AppLocale{QStringLiteral("en"), {}, {}};
    const QUrl address = LegalDocumentsConfig::urlFor(
        document, locale, m_options.documentsRoot, LegalDocumentsConfig::siteBaseAddress());
    // Without a usable address the click ends quietly, with no toast.
    if (!address.isValid() || address.isEmpty())
        return;
    // A missing openExternal counts as a failure and leads to the same warning and toast as a
    // failed opening.
    const bool opened = m_options.openExternal && m_options.openExternal(address);
    if (opened)
        return;
    qCWarning(lcPolicyConsent).noquote()
        << QStringLiteral("Cannot open in the system browser: ") + address.toString();
    QPointer<QWidget> guard(dialog);
    if (guard && guard->isVisible()) {
        const AppLocalizations* texts = AppLocalizations::of(guard);
        ui_kit::showToast(guard,
                          PolicyConsentDialog::openFailedText(texts != nullptr && texts->isChinese()),
                          ui_kit::ToastKind::error);
    }
}

} // namespace mirt::shell
