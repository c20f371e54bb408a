#pragma once

#include "preview/preview_block_patch.h"

#include "core_bridge/markdown_records.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class Clock;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::preview {

// The live preview of an editor-attached preview: each text change restarts a 300 ms wait,
// after which the core's fragment of the analysed text replaces the page's content (only its
// changed blocks once the page shows an earlier fragment of this updater). Results
// for a text that is no longer the editor's, or for an analysis older than the editor's text,
// are dropped; failures are shown in the page, never as toasts.
class NotePreviewLiveUpdater final {
public:
    static constexpr std::chrono::milliseconds kDelay{300};
    // How many times a fragment of an older analysis is retried before giving up on that text.
    static constexpr int kMaxStaleRetries = 10;
    static inline const QString kRenderFailedText = QStringLiteral("预览渲染失败");

    struct Services {
        platform::Clock& clock;
        std::function<bool()> isMounted;
        // The editor's current text.
        std::function<QString()> currentText;
        // The core's fragment of the text the editor's highlighter analysed last; may raise.
        std::function<core_bridge::MarkdownPreviewFragmentResult()> buildFragment;
        // The content hash of the editor's newest analysis, none when the editor has not
        // analysed its current text yet. Empty: fragments are not checked against it.
        std::function<std::optional<uint64_t>()> latestContentHash;
        // Page calls; each may raise (PreviewPageScriptError and the like). The whole fragment,
        // kept by the page under `token`.
        std::function<QCoro::Task<void>(QString html, QString token)> applyHtml;
        // The changed blocks only (PreviewPatch::toArgument); false when the page does not show
        // what the patch was made against. Empty: fragments are always applied whole.
        std::function<QCoro::Task<bool>(QVariantMap patch)> applyPatch;
        std::function<QCoro::Task<void>()> clearHtml;
        std::function<QCoro::Task<void>(QString message)> showError;
        std::function<QCoro::Task<void>(int utf16Length)> setSourceLength;
        // After a fragment was applied (the pending scroll sync).
        std::function<void()> afterApplied;
    };

    explicit NotePreviewLiveUpdater(Services services);
    ~NotePreviewLiveUpdater();

    // Restarts the wait for `text`.
    void schedule(const QString& text);
    void cancel();
    [[nodiscard]] bool isTimerRunning() const;

    // Puts the fragment for `text` into the page now.
    QCoro::Task<void> push(QString text);

private:
    [[nodiscard]] bool isCurrent(const QString& text) const;
    void retryStale(const QString& text);

    Services m_services;
    PreviewBlockPatcher m_blocks;
    std::unique_ptr<platform::SingleShotTimer> m_timer;
    std::optional<QString> m_staleText;
    int m_staleRetries = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::preview
