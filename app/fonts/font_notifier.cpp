/*
 * Keeps the chosen interface font as its state, none meaning the system font, and mirrors it in
 * the preferences. A font is published only after makeReady has found it in the manifest, passed
 * its health check and had its files registered. That takes time, so each new choice raises
 * m_generation and an answer carrying an older number is dropped.
 */
#include "fonts/font_notifier.h"

#include "fonts/font_health_checker.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_runtime_loader.h"
#include "platform/deferred.h"
#include "platform/logging.h"

#include <QFutureWatcher>

namespace mirt::fonts {

namespace {
MIRT_LOGGING_CATEGORY(lcFontNotifier, "mirt.fonts.choice")
} // namespace

FontNotifier::FontNotifier(platform::PreferencesStore& preferences,
                           std::function<QString()> documentsRoot, QObject* parent)
    : Notifier(std::nullopt, parent), m_preferences(preferences),
      m_documentsRoot(std::move(documentsRoot))
{
    platform::defer(this, [this] { loadFont(); });
}

void FontNotifier::loadFont()
{
    // A choice made before the stored one was read is newer; keep it.
    if (m_generation != 0) {
        return;
    }
    std::optional<QString> stored;
    try {
        stored = m_preferences.getString(kPreferenceKey);
    } catch (const std::exception& e) {
        // A failed read leaves both the state and the stored choice as they are.
        qCCritical(lcFontNotifier) << "Reading the interface font failed:" << e.what();
        return;
    }
    if (!stored || *stored == kSystemValue) {
        return;
    }
    const QString fontId = *stored;
    const quint64 generation = ++m_generation;
    makeReady(fontId, [this, fontId, generation](bool ready) {
        // Example: this load took generation 1 and a setFont call during registration made it 2,
        // so the late answer is ignored.
        if (generation != m_generation) {
            return;
        }
        if (ready) {
            // Only the state is set, as the preference already holds this id.
            setState(fontId);
        } else {
            // Saving the system value too means the next start does not try this font again.
            apply(std::nullopt);
        }
    });
}

void FontNotifier::setFont(const std::optional<QString>& fontId)
{
    // Raised for the system font as well, so that a font still being registered cannot replace it
    // later.
    const quint64 generation = ++m_generation;
    if (!fontId) {
        apply(std::nullopt);
        return;
    }
    const QString id = *fontId;
    makeReady(id, [this, id, generation](bool ready) {
        if (generation == m_generation) {
            apply(ready ? std::optional(id) : std::nullopt);
        }
    });
}

void FontNotifier::clearIfUnavailable(const QSet<QString>& available)
{
    if (state() && !available.contains(*state())) {
        // Going through setFont resets the stored choice along with the state.
        setFont(std::nullopt);
    }
}

void FontNotifier::apply(const std::optional<QString>& fontId)
{
    // The state comes first: if saving fails, the choice still holds for this run.
    setState(fontId);
    try {
        m_preferences.setString(kPreferenceKey, fontId.value_or(kSystemValue));
    } catch (const std::exception& e) {
        qCCritical(lcFontNotifier) << "Saving the interface font failed:" << e.what();
    }
}

void FontNotifier::makeReady(const QString& fontId, std::function<void(bool)> done)
{
    const QString root = m_documentsRoot ? m_documentsRoot() : QString();
    std::optional<InstalledFontEntry> entry;
    try {
        const FontManifest manifest = FontManifestService().read(root);
        if (const InstalledFontEntry* found = manifest.installed.find(fontId)) {
            // Copied because the manifest, and with it the found pointer, ends with this block.
            entry = *found;
        }
    } catch (const std::exception& e) {
        qCCritical(lcFontNotifier).noquote() << "确保字体可用失败: " + fontId << e.what();
    }
    if (root.isEmpty() || !entry || !FontHealthChecker::isHealthy(root, *entry)) {
        // Deferred so that done does not run inside makeReady, matching the watcher's path.
        platform::defer(this, [done] { done(false); });
        return;
    }
    // A watcher owned by the notifier: its answer is dropped when the notifier goes first.
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture so that a future which has already finished is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done, fontId] {
        watcher->deleteLater();
        bool ready = false;
        try {
            watcher->future().waitForFinished(); // raises the registration's error
            ready = true;
        } catch (const std::exception& e) {
            qCCritical(lcFontNotifier).noquote() << "确保字体可用失败: " + fontId << e.what();
        } catch (...) {
            qCCritical(lcFontNotifier).noquote() << "确保字体可用失败: " + fontId;
        }
        done(ready);
    });
    watcher->setFuture(FontRuntimeLoader::ensureLoaded(root, entry->files, fontId));
}

} // namespace mirt::fonts
