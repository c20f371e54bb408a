#pragma once

#include "properties/json_property_edit_mode_repository.h"
#include "properties/meta_yaml_parse_result.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::properties {

class JsonPropertyEditModeController;
class JsonPropertyEditModeToggleButton;
class JsonPropertyEditor;
class JsonTreeController;
class JsonYamlSourceEditor;

// Edits the object of a tree controller as a form or as YAML text, with a header switch
// between the two. Leaving the text is refused while it does not parse. The chosen mode is
// shared by all editors and kept across restarts. The controller belongs to the host.
class JsonPropertyDualModeEditor final : public QWidget {
    Q_OBJECT
public:
    using MapCallback = std::function<void(const nlohmann::ordered_json&)>;

    struct Options {
        JsonTreeController* controller = nullptr;
        QString label;
        bool enabled = true;
        // The host's current copy of the object; a different one is brought into the editor.
        std::optional<nlohmann::ordered_json> externalMap;
        // Each valid map read from the text.
        MapCallback onMapCommitted;
        // Each export of the tree while the form is shown.
        MapCallback onMapChanged;
        // Either one wraps the body: the padding (none when absent) inside a plain frame.
        std::optional<QMargins> padding;
        bool decorated = false;
        // Where the mode is remembered; none keeps it for this process only.
        platform::PreferencesStore* preferences = nullptr;
    };

    explicit JsonPropertyDualModeEditor(Options options, QWidget* parent = nullptr);
    ~JsonPropertyDualModeEditor() override;

    // The host's rebuild with its current copy of the object.
    void setExternalMap(std::optional<nlohmann::ordered_json> map);
    void setEnabledForEditing(bool enabled);

    // True when the tree holds what the text says (always in form mode); false, with the error
    // shown, when the text does not parse. Forms call it before they save.
    bool commitSourceToTree();

    [[nodiscard]] static QString sourceErrorMessage(const MetaYamlParseResult& result);
    [[nodiscard]] static bool mapsEqual(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

    [[nodiscard]] bool isSourceMode() const;
    [[nodiscard]] const QString& sourceText() const { return m_sourceText; }
    [[nodiscard]] const std::optional<MetaYamlParseResult>& parseError() const { return m_parseError; }
    [[nodiscard]] JsonPropertyEditModeController* modeController() const { return m_mode; }
    [[nodiscard]] JsonPropertyEditModeToggleButton* toggleButton() const { return m_toggle; }
    [[nodiscard]] JsonYamlSourceEditor* sourceEditor() const;
    [[nodiscard]] JsonPropertyEditor* formEditor() const;
    [[nodiscard]] QLabel* errorLabel() const { return m_errorLabel; }

private:
    void loadPersistedEditMode();
    void enterSourceMode();
    void handleEditModeToggle();
    void replaceRootsGuarded(const nlohmann::ordered_json& map);
    void applyExternalMap(const nlohmann::ordered_json& map);
    void onSourceTextChanged(const QString& text);
    void onSourceValidMapChanged(const nlohmann::ordered_json& map);
    void onSourceParseError(const std::optional<MetaYamlParseResult>& result);
    void onTreeExported();
    void rebuildBody();
    void refreshError();

    Options m_options;
    JsonPropertyEditModeRepository m_repository;
    JsonPropertyEditModeController* m_mode = nullptr;
    QString m_sourceText;
    std::optional<nlohmann::ordered_json> m_lastValidMap;
    std::optional<MetaYamlParseResult> m_parseError;
    bool m_replacing = false;

    JsonPropertyEditModeToggleButton* m_toggle = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<JsonYamlSourceEditor> m_sourceEditor;
    QPointer<JsonPropertyEditor> m_formEditor;
    QLabel* m_errorLabel = nullptr;
};

} // namespace mirt::properties
