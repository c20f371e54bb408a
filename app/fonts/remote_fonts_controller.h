#pragma once

#include "fonts/font_documents_root.h"
#include "fonts/font_install_result.h"
#include "fonts/font_installer.h"
#include "fonts/font_notifier.h"
#include "fonts/font_runtime_loader.h"
#include "fonts/remote_fonts_network.h"
#include "fonts/remote_fonts_state.h"
#include "fonts/remote_index_refresh_result.h"
#include "platform/async_value.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "platform/shared_completion.h"

#include <qcoro/qcorotask.h>

namespace mirt::fonts {

// The one holder of the font catalogue and the installed fonts: publishes them to the font
// screens and carries out their actions (refresh, download and install, delete, register).
// Lives on the interface thread; every blocking step runs in a worker and each state change
// is applied to the state current at that moment, so overlapping actions keep each other's
// results. Actions never raise: they log and answer a failure.
class RemoteFontsController final : public platform::Notifier<platform::AsyncValue<RemoteFontsState>> {
public:
    struct Dependencies {
        std::function<QString()> documentsRoot;
        RemoteFontsNetwork network = RemoteFontsNetwork::standard();
        // Registers freshly installed faces; called on the install's worker.
        FontInstaller::RuntimeRegistrar registrar;
        // Told to fall back to the system font when its font is gone; may be null.
        FontNotifier* fontChoice = nullptr;
    };

    explicit RemoteFontsController(Dependencies dependencies, QObject* parent = nullptr);

    // Completes once the first state (data or error) is there.
    [[nodiscard]] QCoro::Task<void> firstState() const;

    // Starts the synchronisation pass once for the life of the controller, then reloads.
    QCoro::Task<void> runBootstrap();
    // Reads the folder, the manifest and the catalogue again; a call while one runs is dropped.
    QCoro::Task<void> reloadFromDisk();
    [[nodiscard]] QCoro::Task<RemoteIndexRefreshResult> refreshRemoteIndex();
    [[nodiscard]] QCoro::Task<FontInstallResult> downloadAndInstall(RemoteFontIndexItem item);
    // False for an unknown or protected font and when the deletion failed.
    [[nodiscard]] QCoro::Task<bool> deleteRemoteFont(QString fontId);
    // Registers every healthy font not registered yet, one after the other.
    QCoro::Task<void> preloadHealthyFonts();

    // The pass's follow-up of the last refresh; tests wait for it.
    [[nodiscard]] platform::SharedCompletion refreshFollowUp() const { return m_refreshFollowUp; }
    [[nodiscard]] bool isBootstrapStarted() const { return m_bootstrapStarted; }

    static inline const QString kNotInitialised = QStringLiteral("未初始化");

private:
    QCoro::Task<void> buildFirstState();
    QCoro::Task<void> followRefresh(QString basePath, platform::SharedCompletion done);
    // Applies `change` to the data state current now; nothing without data.
    void updateData(const std::function<void(RemoteFontsState&)>& change);
    void clearChoiceIfUnavailable();
    [[nodiscard]] const RemoteFontsState* data() const { return state().valueOrNull(); }

    Dependencies m_deps;
    platform::SharedCompletion m_firstState;
    platform::SharedCompletion m_refreshFollowUp;
    bool m_bootstrapStarted = false;
    bool m_bootstrapRunning = false;
    bool m_reloadRunning = false;
};

inline const platform::Provider<RemoteFontsController> remoteFontsControllerProvider{
    "remoteFontsControllerProvider", [](platform::ProviderContainer& container) {
        const FontDocumentsRoot& root = container.read(fontDocumentsRootProvider);
        RemoteFontsController::Dependencies deps;
        deps.documentsRoot = root.path ? root.path : [] { return QString(); };
        deps.registrar = FontRuntimeLoader::blockingRegistrar();
        deps.fontChoice = &container.read(fontProvider);
        return std::make_unique<RemoteFontsController>(std::move(deps));
    }};

} // namespace mirt::fonts
