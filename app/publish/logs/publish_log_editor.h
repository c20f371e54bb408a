#pragma once

#include "publish/logs/publish_log_document.h"
#include "publish/logs/publish_log_file_reader.h"
#include "publish/logs/publish_log_level.h"
#include "publish/logs/publish_log_timer.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace mirt::engine {
class CodeEditor;
class CodeFindController;
class CodeScrollController;
} // namespace mirt::engine

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::publish {

class PublishLogEditingController;
class PublishPreviewLogFindBar;

enum class PublishLogCopyScope { selected, full };

struct PublishLogFilePayload {
    QByteArray bytes;
    QString fileName;
};

// The viewer's body: a log file in the engine's read-only code editor with the find bar under
// it. It reads the file once, then polls it every 2 seconds and appends what was written since;
// it starts over when the file shrinks or the resolver names another file. One read runs at a
// time: a poll that comes while a read runs is skipped, so an older read can never land after
// a newer one.
class PublishLogEditor final : public QWidget {
    Q_OBJECT
public:
    using Resolver = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Options {
        std::optional<QString> initialLogPath;
        // Asked at every read when given (a live log); else the editor keeps to its file.
        Resolver resolveLogPath;
        bool trackActiveSession = false;
        std::function<void()> onNoActiveSession;
        std::function<void()> onFirstFrame;
    };

    struct Services {
        std::shared_ptr<PublishLogFileReader> reader = std::make_shared<PublishLogFileReader>();
        PublishLogTimer::Factory timers = PublishLogTimer::eventLoopFactory();
        // May be null: the choices then live for the process only.
        platform::PreferencesStore* preferences = nullptr;
    };

    static constexpr std::chrono::milliseconds kPollInterval{2000};
    static constexpr int kLineNumberDigits = 4;

    PublishLogEditor(Options options, Services services, QWidget* parent = nullptr);
    ~PublishLogEditor() override;

    // Shows the file anew from its first line.
    QCoro::Task<void> reloadFromDisk();
    // One poll; skipped while a read runs.
    QCoro::Task<void> refresh();
    void scheduleScrollToEnd();
    void toggleSoftWrap();
    // False when nothing changed (the last enabled level stays).
    bool toggleLogLevelFilter(PublishLogLevel level);
    std::optional<PublishLogCopyScope> copyText();
    QCoro::Task<std::optional<PublishLogFilePayload>> readLogFileForDownload(QString title);

    [[nodiscard]] const PublishLogLevelSet& enabledLevels() const { return m_enabledLevels; }
    [[nodiscard]] bool wordWrap() const { return m_wordWrap; }
    [[nodiscard]] QString currentLogPath() const { return m_currentLogPath; }
    [[nodiscard]] const PublishLogDocument& document() const { return m_document; }
    [[nodiscard]] bool isPolling() const;
    [[nodiscard]] bool isReading() const { return m_readsRunning > 0; }
    [[nodiscard]] PublishLogEditingController& editController() const { return *m_controller; }
    [[nodiscard]] engine::CodeFindController& findController() const { return *m_findController; }
    [[nodiscard]] engine::CodeEditor* codeEditor() const { return m_editor; }
    [[nodiscard]] PublishPreviewLogFindBar* findBar() const { return m_findBar; }
    [[nodiscard]] const Services& services() const { return m_services; }

    // The file name offered for a download: the path's last part, else the title made safe
    // for a file name (or "publish-log"), with ".log" unless it already ends so.
    [[nodiscard]] static QString downloadFileName(const QString& path, const QString& title);

signals:
    // After each change of the enabled levels or soft wrap (the menu redraws its marks).
    void viewOptionsChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<std::optional<QString>> resolveCurrentLogPath();
    void resetContent();
    void applyEdit(const PublishLogEdit& edit, bool scrollToEnd);
    void applyWholeText(bool scrollToEnd);
    void handleNoActiveSession();
    void startPolling();
    void loadViewerPreferences();
    void applyStyle();
    void scrollToEndWhenReady(int retries);
    [[nodiscard]] bool searchActive() const;

    Options m_options;
    Services m_services;
    std::unique_ptr<PublishLogEditingController> m_controller;
    std::unique_ptr<engine::CodeScrollController> m_scroll;
    std::unique_ptr<engine::CodeFindController> m_findController;
    engine::CodeEditor* m_editor = nullptr;
    PublishPreviewLogFindBar* m_findBar = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
    std::unique_ptr<PublishLogTimer> m_pollTimer;

    PublishLogDocument m_document;
    QString m_currentLogPath;
    PublishLogLevelSet m_enabledLevels;
    bool m_wordWrap = false;
    // Reads under way, and the content generation a read belongs to: a reset makes every
    // earlier read's answer stale.
    int m_readsRunning = 0;
    quint64 m_generation = 0;
    bool m_sessionLost = false;
    bool m_styling = false;
};

// How the header and the find bar reach the log editor: the editor now, or null while it is not
// built or already gone.
using PublishLogEditorKey = std::function<PublishLogEditor*()>;

} // namespace mirt::publish
