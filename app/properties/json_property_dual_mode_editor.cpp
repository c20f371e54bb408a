/*
 * Shows one body at a time, the form over the controller's tree or the YAML text editor, and
 * rebuilds it when the mode controller notifies. Entering text mode encodes the exported tree into
 * m_sourceText before the mode flips; the toggle leads back to the form once commitSourceToTree()
 * succeeds. Valid maps from the text go into the tree under m_replacing, which keeps the resulting
 * export from being reported through onMapChanged. m_lastValidMap and m_parseError hold the latest
 * known state of the text, and refreshError() derives the label from the latter.
 */
#include "properties/json_property_dual_mode_editor.h"

#include "platform/localized_text.h"
#include "properties/json_editor_theme.h"
#include "properties/json_property_edit_mode_controller.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_property_editor.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_serializer.h"
#include "properties/json_yaml_source_editor.h"
#include "properties/meta_yaml_serializer.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::properties {

JsonPropertyDualModeEditor::JsonPropertyDualModeEditor(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_repository(m_options.preferences)
{
    m_mode = new JsonPropertyEditModeController(this);
    const JsonEditorTheme theme(this);
    const double s = theme.scale();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(std::lround(6 * s)));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(static_cast<int>(std::lround(8 * s)));
    auto* icon = new QLabel(QStringLiteral("{ }"), this);
    icon->setFont(theme.monoFont());
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.secondaryTextColor())));
    header->addWidget(icon);
    m_title = new QLabel(m_options.label, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::titleSmall));
    header->addWidget(m_title);
    header->addStretch(1);
    m_toggle = new JsonPropertyEditModeToggleButton(m_mode, [this] { handleEditModeToggle(); }, m_options.enabled,
                                                    this);
    header->addWidget(m_toggle);
    column->addLayout(header);

    QWidget* bodyHost = this;
    if (m_options.padding || m_options.decorated) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("json_dual_mode_frame"));
        if (m_options.decorated) {
            // The object name in the selector limits the border to this frame; a bare rule would
            // also apply to the widgets inside it.
            frame->setStyleSheet(QStringLiteral("#json_dual_mode_frame { border: 1px solid %1; }")
                                     .arg(ui_kit::AppStyle::cssColor(theme.scheme().outlineVariant)));
        }
        column->addWidget(frame);
        bodyHost = frame;
        m_bodyLayout = new QVBoxLayout(frame);
        m_bodyLayout->setContentsMargins(m_options.padding.value_or(QMargins()));
    } else {
        m_bodyLayout = new QVBoxLayout;
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_bodyLayout);
    }
    (void)bodyHost;

    // Must exist before the first rebuildBody(), which ends in refreshError() and uses this label.
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("json_source_error"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::bodySmall));
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.scheme().error)));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    // Connected before the cached mode is applied below, because enterSourceMode() relies on this
    // signal to build the body.
    connect(m_mode, &platform::NotifierBase::changed, this, &JsonPropertyDualModeEditor::rebuildBody);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &JsonPropertyDualModeEditor::refreshError);

    if (m_options.controller != nullptr) {
        m_lastValidMap = m_options.controller->exportJson();
    }
    if (JsonPropertyEditModeRepository::cachedIsSourceMode().value_or(false)) {
        enterSourceMode();
    }
    // Reached without a body in form mode, and also when source mode was cached but there is no
    // controller, since enterSourceMode() then returns without switching.
    if (!m_body) {
        rebuildBody();
    }
    // The stored choice arrives after the first build, as a read of the store would.
    QTimer::singleShot(0, this, &JsonPropertyDualModeEditor::loadPersistedEditMode);
    if (m_options.onMapChanged && m_options.controller != nullptr) {
        connect(&m_options.controller->exportNotifier(), &platform::NotifierBase::changed, this,
                &JsonPropertyDualModeEditor::onTreeExported);
    }
}

// Qt drops the export connection with whichever side goes first; the host may free the
// controller before this editor, so nothing here may touch it.
JsonPropertyDualModeEditor::~JsonPropertyDualModeEditor() = default;

JsonYamlSourceEditor* JsonPropertyDualModeEditor::sourceEditor() const
{
    return m_sourceEditor.data();
}

JsonPropertyEditor* JsonPropertyDualModeEditor::formEditor() const
{
    return m_formEditor.data();
}

bool JsonPropertyDualModeEditor::isSourceMode() const
{
    return m_mode->isSourceMode();
}

QString JsonPropertyDualModeEditor::sourceErrorMessage(const MetaYamlParseResult& result)
{
    if (!result.kind()) {
        return {};
    }
    switch (*result.kind()) {
    case MetaYamlParseErrorKind::syntax:
        return platform::localized("Invalid YAML syntax. Fix errors before switching or saving.",
                                   "YAML 语法错误，请修正后再切换或保存");
    case MetaYamlParseErrorKind::rootNotObject:
        return platform::localized("Root must be a mapping (object).", "根节点必须是对象（mapping）");
    case MetaYamlParseErrorKind::notJsonCompatible:
        return platform::localized("Content includes values that cannot be converted to JSON.",
                                   "内容包含无法转为 JSON 的类型");
    // The parser's limit is put into the message, so a depth limit of 100 reads "nests deeper than
    // 100 levels". A cycle has no limit to report. If the result carries no refusal details, a
    // default-constructed one decides the wording.
    case MetaYamlParseErrorKind::refused: {
        using Kind = vesko::yaml::YamlRefusal::Kind;
        const vesko::yaml::YamlRefusal refusal = result.refusal().value_or(vesko::yaml::YamlRefusal{});
        const QString limit = QString::number(refusal.limit);
        switch (refusal.kind) {
        case Kind::cycle:
            return platform::localized("YAML not read: an alias stands inside the value it names.",
                                       "未读取 YAML：别名位于它所指的值之内");
        case Kind::aliases:
            return platform::localized("YAML not read: its aliases expand more than %1 times.",
                                       "未读取 YAML：别名展开超过 %1 次").arg(limit);
        case Kind::values:
            return platform::localized("YAML not read: it holds more than %1 values with its aliases expanded.",
                                       "未读取 YAML：展开别名后超过 %1 个值").arg(limit);
        case Kind::aliasBytes:
            return platform::localized("YAML not read: its aliases add more than %1 bytes of text.",
                                       "未读取 YAML：别名添加的文本超过 %1 字节").arg(limit);
        case Kind::depth:
            return platform::localized("YAML not read: it nests deeper than %1 levels.",
                                       "未读取 YAML：嵌套超过 %1 层").arg(limit);
        }
        return {};
    }
    }
    return {};
}

// Compares the encoded forms, so two maps count as equal whenever encodeMetaMap() gives the same
// output for both.
bool JsonPropertyDualModeEditor::mapsEqual(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b)
{
    return JsonTreeSerializer::encodeMetaMap(a) == JsonTreeSerializer::encodeMetaMap(b);
}

// Reconciles the mode taken from the cache at construction with the stored one. Going back to the
// form here does not commit the text: the source state is dropped before the mode flips, and the
// tree stays as it is.
void JsonPropertyDualModeEditor::loadPersistedEditMode()
{
    const bool stored = m_repository.loadIsSourceMode();
    if (stored && !isSourceMode()) {
        enterSourceMode();
    } else if (!stored && isSourceMode()) {
        m_sourceText.clear();
        m_lastValidMap.reset();
        m_parseError.reset();
        m_mode->setSourceMode(false);
    }
}

void JsonPropertyDualModeEditor::enterSourceMode()
{
    if (m_options.controller == nullptr) {
        return;
    }
    const nlohmann::ordered_json exported = m_options.controller->exportJson();
    // The text has to be ready before setSourceMode(), because the rebuild that it triggers hands
    // m_sourceText to the new editor.
    m_sourceText = MetaYamlSerializer::encode(exported);
    m_lastValidMap = exported;
    m_parseError.reset();
    m_mode->setSourceMode(true);
    m_repository.saveIsSourceMode(true);
}

void JsonPropertyDualModeEditor::handleEditModeToggle()
{
    if (!m_options.enabled) {
        return;
    }
    if (!isSourceMode()) {
        enterSourceMode();
        return;
    }
    // A failed commit leaves both the mode and the stored choice alone, so the user stays in the
    // text with the error showing.
    if (commitSourceToTree()) {
        m_mode->setSourceMode(false);
        m_repository.saveIsSourceMode(false);
    }
}

bool JsonPropertyDualModeEditor::commitSourceToTree()
{
    if (!isSourceMode()) {
        return true;
    }
    // Parses the editor's current text at once instead of relying on the last reported result. The
    // QPointer lets the checks after the parse notice if the editor has been deleted meanwhile.
    const QPointer<JsonYamlSourceEditor> editor = m_sourceEditor;
    const MetaYamlParseResult result =
        editor ? editor->parseCurrentTextImmediately() : MetaYamlSerializer::parse(m_sourceText);
    if (!result.isOk()) {
        m_parseError = result;
        refreshError();
        return false;
    }
    // Without an editor there is no onValidMapChanged callback to carry the map into the tree, so
    // it is put there directly.
    if (!editor) {
        replaceRootsGuarded(result.map());
    }
    m_parseError.reset();
    if (editor) {
        m_sourceText = editor->currentText();
    }
    m_lastValidMap = result.map();
    refreshError();
    return true;
}

void JsonPropertyDualModeEditor::replaceRootsGuarded(const nlohmann::ordered_json& map)
{
    if (m_options.controller == nullptr) {
        return;
    }
    // Resets the flag on scope exit, also when the replacement throws. While it is set,
    // onTreeExported() and onSourceValidMapChanged() return at once, which breaks the loop between
    // tree and text.
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } replacing(m_replacing);
    m_options.controller->replaceRootsFromJson(map);
}

void JsonPropertyDualModeEditor::setExternalMap(std::optional<nlohmann::ordered_json> map)
{
    const std::optional<nlohmann::ordered_json> previous = std::move(m_options.externalMap);
    m_options.externalMap = map;
    if (!map) {
        return;
    }
    // Compares with the host's previous copy, not with the editor's content, so a host that
    // rebuilds with an outdated copy does not undo edits. If it passes {"a":1} twice and the user
    // sets a to 2 in between, the second call stops here and the 2 stays.
    if (previous && mapsEqual(*previous, *map)) {
        return;
    }
    applyExternalMap(*map);
}

void JsonPropertyDualModeEditor::applyExternalMap(const nlohmann::ordered_json& map)
{
    if (m_options.controller == nullptr || mapsEqual(m_options.controller->exportJson(), map)) {
        return;
    }
    if (isSourceMode()) {
        // The host often just hands back what the text last parsed to. Encoding it again would
        // replace the user's own layout and comments in the YAML, so the text is left alone.
        if (m_lastValidMap && mapsEqual(*m_lastValidMap, map)) {
            return;
        }
        // Set before setText(), so that a text-changed callback with the same string finds nothing
        // to do in onSourceTextChanged().
        m_sourceText = MetaYamlSerializer::encode(map);
        m_lastValidMap = map;
        m_parseError.reset();
        refreshError();
        if (m_sourceEditor) {
            m_sourceEditor->setText(m_sourceText);
        }
        return;
    }
    replaceRootsGuarded(map);
}

void JsonPropertyDualModeEditor::onSourceTextChanged(const QString& text)
{
    if (text != m_sourceText) {
        m_sourceText = text;
    }
}

void JsonPropertyDualModeEditor::onSourceValidMapChanged(const nlohmann::ordered_json& map)
{
    if (m_replacing) {
        return;
    }
    m_lastValidMap = map;
    // The tree is updated before the host is told, so a host that reads the controller inside
    // onMapCommitted sees the new map.
    replaceRootsGuarded(map);
    if (m_options.onMapCommitted) {
        // The local copy keeps the callable alive through the call, even if the host replaces or
        // destroys this editor from within it.
        const MapCallback callback = m_options.onMapCommitted;
        callback(map);
    }
}

void JsonPropertyDualModeEditor::onSourceParseError(const std::optional<MetaYamlParseResult>& result)
{
    // An empty result clears the error; an unchanged one skips the label update.
    if (result != m_parseError) {
        m_parseError = result;
        refreshError();
    }
}

// Silent in source mode, where the host hears about changes through onMapCommitted instead.
void JsonPropertyDualModeEditor::onTreeExported()
{
    if (m_replacing || isSourceMode() || !m_options.onMapChanged || m_options.controller == nullptr) {
        return;
    }
    const MapCallback callback = m_options.onMapChanged;
    callback(m_options.controller->exportJson());
}

void JsonPropertyDualModeEditor::setEnabledForEditing(bool enabled)
{
    if (enabled == m_options.enabled) {
        return;
    }
    m_options.enabled = enabled;
    m_toggle->setEnabledForEditing(enabled);
    if (m_sourceEditor) {
        m_sourceEditor->setEnabledForEditing(enabled);
    }
    if (m_formEditor) {
        m_formEditor->setEnabledForEditing(enabled);
    }
}

// The old source editor is detached from its host before anything else happens, then the old body
// is hidden at once and deleted later, so calls still running inside it can finish.
void JsonPropertyDualModeEditor::rebuildBody()
{
    if (m_sourceEditor) {
        m_sourceEditor->detachFromHost();
    }
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // Cleared by hand because the old widget lives on until the deferred deletion, and until then
    // the QPointers would still refer to it.
    m_sourceEditor = nullptr;
    m_formEditor = nullptr;
    if (isSourceMode()) {
        auto* editor = new JsonYamlSourceEditor(
            JsonYamlSourceEditor::Options{
                .text = m_sourceText,
                .onTextChanged = [this](const QString& text) { onSourceTextChanged(text); },
                .onValidMapChanged = [this](const nlohmann::ordered_json& map) { onSourceValidMapChanged(map); },
                .onParseError = [this](const std::optional<MetaYamlParseResult>& r) { onSourceParseError(r); },
                .enabled = m_options.enabled,
            },
            this);
        m_sourceEditor = editor;
        m_body = editor;
    } else {
        auto* form = new JsonPropertyEditor(m_options.controller, m_options.enabled, this);
        m_formEditor = form;
        m_body = form;
    }
    m_bodyLayout->addWidget(m_body);
    refreshError();
}

// Also run when the language changes, to translate the message again. An error left over from the
// text stays hidden in form mode.
void JsonPropertyDualModeEditor::refreshError()
{
    const bool show = isSourceMode() && m_parseError && m_parseError->kind();
    m_errorLabel->setVisible(show);
    m_errorLabel->setText(show ? sourceErrorMessage(*m_parseError) : QString());
}

} // namespace mirt::properties
