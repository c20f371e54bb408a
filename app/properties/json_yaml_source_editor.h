#pragma once

#include "editor_engine/model/change_notifier.h"
#include "properties/meta_yaml_parse_result.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::engine {
class CodeEditor;
class CodeScrollController;
class SpanBuildingCodeLineEditingController;
} // namespace mirt::engine

namespace mirt::properties {

// The object as YAML text in a code field with line numbers and YAML colours. The text is
// parsed 300 ms after the last edit; results are delivered a turn later, and only while the
// editor exists. Text the program sets is never taken for an edit.
class JsonYamlSourceEditor final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kParseDelayMs = 300;
    static constexpr int kBoxHeight = 180;

    struct Options {
        QString text;
        std::function<void(const QString&)> onTextChanged;
        std::function<void(const nlohmann::ordered_json&)> onValidMapChanged;
        // An error result, or none after a successful parse.
        std::function<void(const std::optional<MetaYamlParseResult>&)> onParseError;
        bool enabled = true;
    };

    explicit JsonYamlSourceEditor(Options options, QWidget* parent = nullptr);
    ~JsonYamlSourceEditor() override;

    // The host's copy of the text; ignored once the user has typed.
    void setText(const QString& text);
    void setEnabledForEditing(bool enabled);

    // Cancels a pending parse, parses now and delivers the result at once.
    MetaYamlParseResult parseCurrentTextImmediately();
    [[nodiscard]] QString currentText() const;

    // Stops pending parses and callbacks: the host is about to drop this editor.
    void detachFromHost();

    [[nodiscard]] engine::CodeEditor* codeEditor() const { return m_editor; }
    [[nodiscard]] bool isParsePending() const { return m_parseTimer.isActive(); }
    [[nodiscard]] bool userEdited() const { return m_userEdited; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEditorChanged();
    void scheduleParse(bool immediate);
    void runParse();
    void deliver(const MetaYamlParseResult& result);
    void setControllerTextSilently(const QString& text);
    void applyStyle();
    void bringIntoView();

    Options m_options;
    std::unique_ptr<engine::SpanBuildingCodeLineEditingController> m_controller;
    std::unique_ptr<engine::CodeScrollController> m_scroll;
    engine::CodeEditor* m_editor = nullptr;
    engine::Listener m_listener;
    QTimer m_parseTimer;
    QString m_lastSeenText;
    bool m_userEdited = false;
    bool m_suppress = true;
    bool m_dark = false;
};

} // namespace mirt::properties
