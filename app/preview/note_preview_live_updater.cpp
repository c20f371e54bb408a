/*
 * Carries editor text to the preview page. schedule() waits, then push() has the fragment built,
 * checks that it still matches the editor and sends it as a patch or whole. A fragment of an
 * outdated analysis goes through retryStale() back to schedule(). m_blocks tracks the fragment
 * patches are made against, so it is confirmed after a successful apply and told to forget after a
 * failure or before a clear. push() may be suspended when the updater is destroyed, so it checks a
 * weak pointer before touching members again.
 */
#include "preview/note_preview_live_updater.h"

#include "platform/clock.h"
#include "platform/logging.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcPreviewLive, "mirt.preview.live")

namespace mirt::preview {

namespace {

QString nextOwnerName()
{
    static quint64 count = 0;
    return QStringLiteral("live-") + QString::number(++count);
}

} // namespace

NotePreviewLiveUpdater::NotePreviewLiveUpdater(Services services)
    : m_services(std::move(services)), m_blocks(nextOwnerName())
{
}

// The timer callback and push() notice the end by their weak pointer expiring, which happens when
// m_alive itself is destroyed.
NotePreviewLiveUpdater::~NotePreviewLiveUpdater()
{
    *m_alive = false;
}

void NotePreviewLiveUpdater::schedule(const QString& text)
{
    // The retry count belongs to one text; a different text starts from zero.
    if (m_staleText != text) {
        m_staleText.reset();
        m_staleRetries = 0;
    }
    m_timer = m_services.clock.startSingleShot(kDelay, [this, text, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock())
            return;
        m_timer.reset();
        if (m_services.isMounted && !m_services.isMounted())
            return;
        (void)push(text);
    });
}

void NotePreviewLiveUpdater::cancel()
{
    m_timer.reset();
}

bool NotePreviewLiveUpdater::isTimerRunning() const
{
    return m_timer && m_timer->isActive();
}

bool NotePreviewLiveUpdater::isCurrent(const QString& text) const
{
    if (m_services.isMounted && !m_services.isMounted())
        return false;
    // Without a currentText service, any text counts as current.
    return !m_services.currentText || m_services.currentText() == text;
}

// Allows ten further waits of 300 ms, about 3 seconds; the eleventh outdated result in a row for
// the same text only logs. Setting m_staleText first lets schedule() see the same text and keep
// the count.
void NotePreviewLiveUpdater::retryStale(const QString& text)
{
    if (m_staleText == text && m_staleRetries >= kMaxStaleRetries) {
        qCWarning(lcPreviewLive) << "the editor has not analysed its text; live preview waits";
        return;
    }
    m_staleText = text;
    ++m_staleRetries;
    const int retries = m_staleRetries;
    schedule(text);
    m_staleRetries = retries;
}

QCoro::Task<void> NotePreviewLiveUpdater::push(QString text)
{
    const std::weak_ptr<bool> alive = m_alive;
    // C++ forbids co_await inside a catch handler, so the handlers only store the message and the
    // page is told after them.
    std::optional<QString> failure;
    // Blank text never reaches the core; the page is just cleared.
    if (text.trimmed().isEmpty()) {
        if (!isCurrent(text) || !m_services.clearHtml)
            co_return;
        m_blocks.forget();
        try {
            co_await m_services.clearHtml();
        } catch (const std::exception& error) {
            qCWarning(lcPreviewLive) << "clearing the preview failed:" << error.what();
        }
        co_return;
    }
    try {
        const core_bridge::MarkdownPreviewFragmentResult result = m_services.buildFragment();
        if (!result.ok) {
            const QString reason = result.error.value_or(QString()).trimmed();
            qCWarning(lcPreviewLive).noquote() << "live preview failed:" << reason;
            if (isCurrent(text)) {
                m_blocks.forget();
                // If this call raises, the outer handler takes over and tries showError() once
                // more with the new message.
                co_await m_services.showError(reason.isEmpty() ? kRenderFailedText : reason);
            }
            co_return;
        }
        if (!isCurrent(text))
            co_return;
        // The core renders the text the highlighter handed it last, which may be older than
        // the editor's text even when the texts compare equal above.
        if (m_services.latestContentHash) {
            const std::optional<uint64_t> latest = m_services.latestContentHash();
            qCDebug(platform::lcKeystrokes)
                << "fragment hash" << result.extraNumber << "editor analysis"
                << (latest ? QString::number(*latest) : QStringLiteral("none"));
            // No analysis of the current text at hand (the editor analyses lazily): the text
            // comparison above is all there is to go by.
            if (latest && *latest != result.extraNumber) {
                retryStale(text);
                co_return;
            }
        }
        // The fragment is up to date, so a later outdated one gets the full number of retries.
        m_staleText.reset();
        m_staleRetries = 0;
        std::optional<PreviewPatch> patch = m_blocks.next(result.html);
        const QString token = m_blocks.token();
        bool patched = false;
        if (patch && m_services.applyPatch)
            patched = co_await m_services.applyPatch(patch->toArgument());
        if (!alive.lock())
            co_return;
        // Reached when there is no patch, no applyPatch service, or the page refused the patch.
        if (!patched)
            co_await m_services.applyHtml(result.html, token);
        if (!alive.lock())
            co_return;
        // Only now has the page taken the fragment; confirming earlier would let later patches
        // build on content it never showed.
        m_blocks.confirm(token);
        if (m_services.setSourceLength && m_services.currentText) {
            try {
                // Reads the text again, as it may have changed during the waits. The inner try
                // keeps a failure here from replacing a good preview with an error.
                co_await m_services.setSourceLength(int(m_services.currentText().size()));
            } catch (...) {
                // Only the scroll mapping's bound; the page keeps working without it.
            }
        }
        if (alive.lock() && m_services.afterApplied)
            m_services.afterApplied();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure)
        co_return;
    qCWarning(lcPreviewLive).noquote() << "live preview failed:" << *failure;
    if (!alive.lock())
        co_return;
    // Comes before the text check: after a failure the page's content is uncertain, even if the
    // editor has moved on.
    m_blocks.forget();
    if (!isCurrent(text))
        co_return;
    bool shown = true;
    try {
        co_await m_services.showError(*failure);
    } catch (...) {
        shown = false;
    }
    if (!shown)
        qCWarning(lcPreviewLive) << "showing the preview error failed";
}

} // namespace mirt::preview
