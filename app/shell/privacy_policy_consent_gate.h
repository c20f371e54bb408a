#pragma once

#include "shell/app_locale.h"
#include "shell/legal_documents_config.h"
#include "shell/policy_consent_dialog.h"
#include "ui_kit/modal_overlay.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// What the accepted-version file says.
struct PolicyCheckResult {
    bool needsConsent = false;
    // Greets a new user instead of announcing changes.
    bool isFirstRun = false;

    bool operator==(const PolicyCheckResult&) const = default;
};

// Asks for agreement to the privacy policy and the terms of service right after launch,
// whenever the version the user accepted (a small file in the documents root) is missing or
// is not the current one. Agreeing records the current version; declining ends the
// application at once.
class PrivacyPolicyConsentGate final {
public:
    static inline const QString kCurrentPolicyVersion = QStringLiteral("2026-04-16-v1");
    static inline const QString kPolicyVersionFileName =
        QStringLiteral("current_policy_version.txt");
    static constexpr double kBarrierOpacity = 0.45;
    static constexpr int kEnterMs = 200;
    static constexpr double kEnterStartScale = 0.96;

    struct Options {
        QString documentsRoot;
        // Hands an address to the system browser; true when the system took it.
        std::function<bool(const QUrl&)> openExternal;
        // Ends the process with an exit code.
        std::function<void(int code)> exitApplication;
        // The resolved locale of the view that shows the dialog (the links follow it).
        std::function<AppLocale(const QWidget*)> resolvedLocale;
        // Reads the accepted-version file; none when it cannot be read. Plain file reading
        // when empty.
        std::function<std::optional<QByteArray>(const QString& path)> readPolicyFile;
        // Runs once the current policy is agreed to, now or at an earlier launch (usage
        // reports wait for it).
        std::function<void()> onConsentInForce;
        // Runs when the user refuses, before the application ends.
        std::function<void()> onConsentDeclined;
    };

    explicit PrivacyPolicyConsentGate(Options options);
    // The real services: the documents root of the core's start-up, the system browser (the
    // application's own legal pages from disk, web pages through the address opener), the
    // process exit and the frame's locale.
    [[nodiscard]] static Options standardOptions(platform::ProviderContainer& container);

    [[nodiscard]] static QString policyFilePath(const QString& documentsRoot);
    // Never fails: anything unreadable counts as a first run.
    [[nodiscard]] PolicyCheckResult checkPolicyVersionState() const;
    // Reads the whole file; none when it cannot be opened.
    [[nodiscard]] static std::optional<QByteArray> readFile(const QString& path);
    // The current version as the file's whole content; false (logged) when it cannot be written.
    static bool saveCurrentPolicyVersion(const QString& documentsRoot);

    // Checks, asks when needed and records an agreement. Never fails.
    QCoro::Task<void> ensureAcceptedAfterLaunch(QWidget* context);
    // Shows the dialog over the window and completes with true once the user agreed.
    QCoro::Task<bool> showPolicyConsentDialog(QWidget* context, bool isFirstRun);

    // The dialog on screen, else null (tests press its buttons).
    [[nodiscard]] PolicyConsentDialog* openDialog() const { return m_dialog; }
    [[nodiscard]] ui_kit::ModalOverlay* openOverlay() const { return m_overlay; }

private:
    void openLegalDocument(QWidget* dialog, LegalDocument document);

    Options m_options;
    QPointer<PolicyConsentDialog> m_dialog;
    QPointer<ui_kit::ModalOverlay> m_overlay;
};

} // namespace mirt::shell
