#pragma once

#include "editor_engine/model/background_tasker.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_chunk_analyzer.h"

#include <QList>
#include <memory>

namespace mirt::engine {

class CodeLineEditingController;

// Finds the foldable bracket regions of one editor's document on a background worker after
// each change of the text, and unfolds folded lines (this system never folds any).
class CodeChunkController final {
public:
    // Over the editing controller (an editor view's forwarding delegate stands for its target
    // at this moment); the first analysis is requested at once.
    explicit CodeChunkController(CodeLineEditingController& controller,
                                 std::shared_ptr<const CodeChunkAnalyzer> analyzer = nullptr);
    CodeChunkController(const CodeChunkController&) = delete;
    CodeChunkController& operator=(const CodeChunkController&) = delete;
    ~CodeChunkController();

    // The chunks sorted by index.
    [[nodiscard]] const QList<CodeChunk>& value() const { return m_value; }
    void addListener(const Listener& listener) { m_notifier.addListener(listener); }
    void removeListener(const Listener& listener) { m_notifier.removeListener(listener); }

    // Unfolds the folded lines of top-level line `index` and shifts the chunks after it.
    void expand(int index);
    void dispose();

    // An analysis is running or waiting on the worker.
    [[nodiscard]] bool isAnalysisPending() const { return m_tasker.isBusy(); }

private:
    struct Payload {
        std::shared_ptr<const CodeChunkAnalyzer> analyzer;
        CodeLines codeLines;
    };
    struct Answer {
        QList<CodeChunk> chunks;
        // Top-level lines holding folded lines that no chunk explains any more.
        QList<int> invalidCollapsedLines;
    };

    static Answer analyze(const Payload& payload);

    void setValue(QList<CodeChunk> value);
    void onCodeChanged();
    void runChunkAnalyzeTask();
    void expandInvalidCollapsedChunks(const QList<int>& lines);

    CodeLineEditingController& m_controller;
    // Expired: the controller went first, with the listener this part left on it.
    std::weak_ptr<const void> m_controllerLifetime;
    std::shared_ptr<const CodeChunkAnalyzer> m_analyzer;
    QList<CodeChunk> m_value;
    ChangeNotifier m_notifier;
    Listener m_controllerListener;
    BackgroundTasker<Payload, Answer> m_tasker;
    bool m_disposed = false;
};

} // namespace mirt::engine
