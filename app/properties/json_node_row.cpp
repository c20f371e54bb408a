/*
 * Shows one node of a JSON tree as a form row and turns typing, clicks and keyboard moves into
 * calls on the tree controller. The build methods make the widgets from the row's own copy of the
 * node; updateNode takes a newer copy and rebuilds only the parts whose structure changed, so a
 * focused field can live on. Focus drives editing: gaining it saves the old text and publishes an
 * edit session, losing it commits the text or, after a cancel, restores it. Fields are registered
 * with the controller once built and must be unregistered before their pointers are cleared.
 */
#include "properties/json_node_row.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "properties/json_auto_grow_text_edit.h"
#include "properties/json_editor_controls.h"
#include "properties/json_editor_theme.h"
#include "properties/json_leaf_input.h"
#include "properties/json_number_validator.h"
#include "properties/json_tree_controller.h"
#include "properties/json_tree_guide.h"
#include "properties/json_tree_ops.h"
#include "properties/json_type_badge.h"
#include "ui_kit/app_style.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <cmath>

namespace mirt::properties {

MIRT_LOGGING_CATEGORY(lcJsonNodeRow, "mirt.properties.row")

namespace {

// Duration of each fade, whatever opacity it starts from: one reversed at half opacity takes as
// long as a full one.
constexpr int kDeleteFadeMs = 120;

QString notSetHint()
{
    return platform::localized("not set", "未设置");
}

// Qt reports the main key as Key_Return and the keypad one as Key_Enter; both count.
bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool hasModKey(const QKeyEvent* event)
{
    // Control here; Qt reports the Command key as Control on macOS.
    return (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
}

// The first arg fills all three %1 with the widget class, the second the padding, and the last
// call fills %3 to %5 in one pass. With "QLineEdit" and 0 the first rule starts "QLineEdit {
// border: none; background: transparent; padding: 0 0px".
QString fieldStyleSheet(const char* type, const JsonEditorTheme& theme, double horizontalPadding)
{
    return QStringLiteral("%1 { border: none; background: transparent; padding: 0 %2px; color: %3; }"
                          "%1:focus { background: %4; border-radius: 3px; }"
                          "%1:disabled { color: %5; }")
        .arg(QLatin1String(type))
        .arg(std::lround(horizontalPadding))
        .arg(ui_kit::AppStyle::cssColor(theme.scheme().onSurface), ui_kit::AppStyle::cssColor(theme.focusedFillColor()),
             ui_kit::AppStyle::cssColor(theme.secondaryTextColor()));
}

} // namespace

// The node is copied, so the row goes on showing this state until updateNode hands it another. The
// members must be set before buildAll, which reads them all to choose the widgets.
JsonNodeRow::JsonNodeRow(const JsonNode& node, int depth, JsonTreeController* controller, JsonNodeRowContext context,
                         bool enabled, QWidget* parent)
    : QWidget(parent), m_node(node), m_depth(depth), m_controller(controller), m_context(context), m_enabled(enabled)
{
    setAttribute(Qt::WA_Hover);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    buildAll();
}

// The fields are children that the QWidget destructor deletes after this body, so they still exist
// here and the controller can be told to drop them.
JsonNodeRow::~JsonNodeRow()
{
    unregisterFields();
}

// Array items have no key of their own to rename, so their key stays a label even in an enabled
// form.
bool JsonNodeRow::keyIsEditable() const
{
    return m_enabled && !m_context.parentIsArray;
}

// At most one of the three pointers is set, since buildValue clears them and then creates one
// editor by leaf type. A container gets none, so callers must expect null.
QWidget* JsonNodeRow::valueEditor() const
{
    if (m_toggle != nullptr) {
        return m_toggle;
    }
    if (m_numberField != nullptr) {
        return m_numberField;
    }
    return m_textField;
}

QString JsonNodeRow::formatValue(const nlohmann::ordered_json& value)
{
    if (value.is_null()) {
        return {};
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

// What decides which widgets the value column needs. The child count belongs to it because the
// collapsed badge is made with that number: going from 2 to 3 children needs a new badge. The
// value itself is left out, so that a changed value is written into the existing editor and
// doesn't replace it.
JsonNodeRow::ValueShape JsonNodeRow::valueShape() const
{
    return {m_node.container, m_node.leafType, m_node.isExpanded, static_cast<int>(m_node.children.size())};
}

void JsonNodeRow::buildAll()
{
    // Must come first: it finds the registered fields through the pointers that are reset further
    // down.
    unregisterFields();
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->removeEventFilter(this);
            widget->hide();
            // Deferred deletion, because a rebuild can start inside a handler of one of these
            // widgets, such as a chevron click that ends in updateNode. Deleting at once would
            // destroy the widget while its handler is still on the stack.
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Spacers are items without a widget, hence the
        // check above.
        delete item;
    }
    m_keyField = nullptr;
    m_keyLabel = nullptr;
    m_numberField = nullptr;
    m_textField = nullptr;
    m_toggle = nullptr;
    m_badge = nullptr;
    m_chevron = nullptr;
    m_deleteButton = nullptr;

    const JsonEditorTheme theme(this);
    setMinimumHeight(static_cast<int>(std::lround(theme.rowMinHeight())));
    // The same width that paintEvent gives the guides; the two must agree, or the columns would no
    // longer line up with the painted lines and dot.
    m_layout->addSpacing(static_cast<int>(std::lround(JsonTreeGuide::guideWidth(this, m_depth))));

    // The chevron column: a chevron for containers, the type dot (painted) for leaves.
    auto* toggleBox = new QWidget(this);
    toggleBox->setFixedWidth(static_cast<int>(std::lround(theme.toggleWidth())));
    auto* toggleLayout = new QHBoxLayout(toggleBox);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    if (!m_node.isLeaf()) {
        // Stays empty in a disabled form, so the chevron is shown but has nothing to run.
        std::function<void()> onPressed;
        if (m_enabled) {
            onPressed = [this] {
                if (m_controller) {
                    // The id is read at the click, not captured when the button is built, so it
                    // comes from the node the row holds at that moment.
                    m_controller->toggleExpanded(m_node.id);
                }
            };
        }
        m_chevron = JsonEditorControls::iconButton(toggleBox, ui_kit::AppIcon::expandMore, std::move(onPressed),
                                                   JsonEditorTheme::typeColor(m_node));
        toggleLayout->addWidget(m_chevron, 0, Qt::AlignCenter);
        // The button was created with the expanded icon; this swaps in the one that fits the
        // node's state.
        updateChevronIcon();
    }
    m_layout->addWidget(toggleBox);

    m_keyHolder = new QWidget(this);
    auto* keyLayout = new QHBoxLayout(m_keyHolder);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_keyHolder);
    m_layout->addSpacing(static_cast<int>(std::lround(theme.colonGapBefore())));
    m_colon = new QLabel(QStringLiteral(":"), this);
    m_colon->setFont(theme.monoFont());
    m_colon->setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.scheme().outline)));
    m_layout->addWidget(m_colon);
    m_layout->addSpacing(static_cast<int>(std::lround(theme.colonGapAfter())));
    m_valueHolder = new QWidget(this);
    auto* valueLayout = new QHBoxLayout(m_valueHolder);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    // The only stretching column: the value takes the width that the fixed key column, the gaps
    // and the delete button leave over.
    m_layout->addWidget(m_valueHolder, 1);

    buildKey();
    buildValue();
    // Appends to the end of the row's layout, so it has to follow the value column.
    buildDelete();
    registerFields();
    updateDeleteVisibility();
    update();
}

// Fills the key holder with a field or a label. Called from buildAll the holder is still empty;
// called from updateNode it holds the previous widget, which is cleared out first. The caller has
// to unregister an old field beforehand and register the new one afterwards.
void JsonNodeRow::buildKey()
{
    auto* layout = static_cast<QHBoxLayout*>(m_keyHolder->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Taken off before hide(), since hiding a focused widget makes it lose the focus and
            // the filter would treat that as the end of an edit and commit it.
            widget->removeEventFilter(this);
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_keyField = nullptr;
    m_keyLabel = nullptr;
    const JsonEditorTheme theme(this);
    const JsonKeyColumnMetrics metrics = theme.keyColumnMetrics(m_node.key);
    // Rounded up, so a fractional text width doesn't lose its last pixel: 61.2 becomes 62.
    const int width = static_cast<int>(std::ceil(theme.keyColumnWidth(m_node.key)));
    layout->setContentsMargins(static_cast<int>(std::lround(metrics.leftInset)), 0, 0, 0);
    if (keyIsEditable()) {
        m_keyField = new JsonRowLineEdit(m_node.key, m_keyHolder);
        m_keyField->setFont(theme.monoFont());
        m_keyField->setFrame(false);
        m_keyField->setStyleSheet(fieldStyleSheet("QLineEdit", theme, 0));
        m_keyField->setTextMargins(0, 0, 0, 0);
        // The handler is called with perform false to ask whether the row takes a key, and with
        // perform true to act on it.
        m_keyField->setKeyHandler([this](QKeyEvent* e, bool perform) { return handleKeyFieldKey(e, perform); });
        m_keyField->installEventFilter(this);
        layout->addWidget(m_keyField);
    } else {
        m_keyLabel = new QLabel(m_keyHolder);
        m_keyLabel->setFont(theme.monoFont());
        m_keyLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.secondaryTextColor())));
        m_keyLabel->setText(QFontMetrics(theme.monoFont()).elidedText(m_node.key, Qt::ElideRight, width));
        // Holds the full key, as the label may show it shortened with an ellipsis.
        m_keyLabel->setToolTip(m_node.key);
        layout->addWidget(m_keyLabel);
    }
    m_keyHolder->setFixedWidth(width);
}

// Chooses the editor by leaf type, or the summary for a container, after clearing the holder in
// the same way as buildKey. As there, registration is left to the caller.
void JsonNodeRow::buildValue()
{
    auto* layout = static_cast<QHBoxLayout*>(m_valueHolder->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->removeEventFilter(this);
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_numberField = nullptr;
    m_textField = nullptr;
    m_toggle = nullptr;
    m_badge = nullptr;
    // Remembers what these widgets were built for; updateNode compares against it to decide
    // whether they can be kept.
    m_builtShape = valueShape();
    const JsonEditorTheme theme(this);
    const QString text = formatValue(m_node.value);

    if (!m_node.isLeaf()) {
        // A collapsed container sums up its children in a badge. An expanded one shows them in
        // rows of their own, so its value column stays blank.
        if (!m_node.isExpanded) {
            m_badge = new JsonTypeBadge(m_node.container, static_cast<int>(m_node.children.size()), this);
            layout->addWidget(m_badge, 1, Qt::AlignVCenter | Qt::AlignLeft);
        } else {
            layout->addStretch(1);
        }
        return;
    }
    QPalette hintPalette = palette();
    hintPalette.setColor(QPalette::PlaceholderText, theme.auxiliaryTextColor());
    if (m_node.leafType == JsonFieldType::boolean) {
        // The type check comes first because get<bool>() throws on anything but a boolean. A null
        // value in a boolean field therefore shows as "false".
        const bool on = m_node.value.is_boolean() && m_node.value.get<bool>();
        m_toggle = new JsonRowToggleButton(on ? QStringLiteral("true") : QStringLiteral("false"), m_valueHolder);
        m_toggle->setFont(theme.monoFont());
        QFont font = theme.monoFont();
        font.setWeight(QFont::Medium);
        m_toggle->setFont(font);
        m_toggle->setFlat(true);
        m_toggle->setFocusPolicy(Qt::StrongFocus);
        m_toggle->setStyleSheet(JsonEditorControls::smallTextButtonStyleSheet(
            this, QColor::fromRgba(on ? JsonEditorTheme::kTrueColor : JsonEditorTheme::kFalseColor)));
        m_toggle->setEnabled(m_enabled);
        connect(m_toggle, &QPushButton::clicked, this, &JsonNodeRow::onBoolToggle);
        m_toggle->setKeyHandler([this](QKeyEvent* e, bool perform) { return handleValueKey(e, perform); });
        m_toggle->installEventFilter(this);
        layout->addWidget(m_toggle, 0, Qt::AlignVCenter | Qt::AlignLeft);
        layout->addStretch(1);
    } else if (m_node.leafType == JsonFieldType::number) {
        m_numberField = new JsonRowLineEdit(m_valueHolder);
        m_numberField->setFont(theme.monoFont());
        m_numberField->setFrame(false);
        m_numberField->setStyleSheet(fieldStyleSheet("QLineEdit", theme, theme.valueFieldHorizontalPadding()));
        m_numberField->setPalette(hintPalette);
        m_numberField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The text shown may be an unfinished entry kept from before; set it before the filter.
        m_numberField->setText(text);
        // Parented to the field, so it lives as long as the field does, even while setValueText
        // has it detached.
        m_numberField->setValidator(new JsonNumberValidator(m_numberField));
        if (text.isEmpty()) {
            platform::followLanguage(m_numberField, [field = m_numberField] { field->setPlaceholderText(notSetHint()); });
        }
        m_numberField->setEnabled(m_enabled);
        m_numberField->setKeyHandler([this](QKeyEvent* e, bool perform) { return handleValueKey(e, perform); });
        m_numberField->installEventFilter(this);
        // Leaf types other than boolean and number share the multi-line text editor below.
        layout->addWidget(m_numberField, 1);
    } else {
        m_textField = new JsonAutoGrowTextEdit(m_valueHolder);
        m_textField->setFont(theme.monoFont());
        m_textField->setStyleSheet(fieldStyleSheet("QPlainTextEdit", theme, theme.valueFieldHorizontalPadding()));
        m_textField->setPalette(hintPalette);
        m_textField->setPlainText(text);
        if (text.isEmpty()) {
            platform::followLanguage(m_textField, [field = m_textField] { field->setPlaceholderText(notSetHint()); });
        }
        m_textField->setReadOnly(!m_enabled);
        m_textField->setEnabled(m_enabled);
        m_textField->setKeyHandler([this](QKeyEvent* e, bool perform) { return handleValueKey(e, perform); });
        m_textField->installEventFilter(this);
        layout->addWidget(m_textField, 1, Qt::AlignVCenter);
    }
}

// A disabled row gets no button, and m_deleteButton stays null; updateDeleteVisibility relies on
// that. An enabled row gets one even where deleting isn't allowed, but there it stays faded out.
void JsonNodeRow::buildDelete()
{
    if (!m_enabled) {
        return;
    }
    m_layout->addSpacing(2);
    m_deleteButton = JsonEditorControls::iconButton(
        this, ui_kit::AppIcon::deleteOutline,
        [this] {
            if (m_controller) {
                m_controller->deleteNode(m_node.id);
            }
        },
        JsonEditorTheme(this).secondaryTextColor(), QStringLiteral("delete"));
    // The effect and the animation are children of the button, so a rebuild that deletes the
    // button takes both along.
    m_deleteOpacity = new QGraphicsOpacityEffect(m_deleteButton);
    m_deleteOpacity->setOpacity(0);
    m_deleteButton->setGraphicsEffect(m_deleteOpacity);
    m_deleteFade = new QPropertyAnimation(m_deleteOpacity, "opacity", m_deleteButton);
    m_deleteFade->setDuration(kDeleteFadeMs);
    m_deleteShown = false;
    // At zero opacity the button still takes up its place in the layout and would accept clicks,
    // so mouse events pass through it until it is shown.
    m_deleteButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_layout->addWidget(m_deleteButton, 0, Qt::AlignVCenter);
}

// Tells the controller which widgets to focus for this node. Containers have no value editor and
// array items no key field, so a container inside an array registers nothing.
void JsonNodeRow::registerFields()
{
    if (!m_controller) {
        return;
    }
    if (QWidget* value = valueEditor()) {
        m_controller->registerValueFocus(m_node.id, value);
    }
    if (m_keyField != nullptr) {
        m_controller->registerKeyFocus(m_node.id, m_keyField);
    }
}

// Ends any edit session of these fields and withdraws them from the controller. It does nothing
// once the controller is gone, as the QPointer is then null.
void JsonNodeRow::unregisterFields()
{
    if (!m_controller) {
        return;
    }
    for (QWidget* field : {static_cast<QWidget*>(m_keyField), valueEditor()}) {
        if (field != nullptr) {
            m_controller->clearEditSession(field);
        }
    }
    // Another widget may have been registered under the same id in the meantime, for example by a
    // newer row; the comparison keeps this row from removing that entry.
    if (QWidget* value = valueEditor(); value != nullptr && m_controller->valueFocus(m_node.id) == value) {
        m_controller->unregisterValueFocus(m_node.id);
    }
    if (m_keyField != nullptr && m_controller->keyFocus(m_node.id) == m_keyField) {
        m_controller->unregisterKeyFocus(m_node.id);
    }
}

void JsonNodeRow::updateNode(const JsonNode& node, int depth, JsonNodeRowContext context, bool enabled)
{
    // A copy, because m_node is overwritten below while the old key and value are still needed for
    // comparison.
    const JsonNode previous = m_node;
    const bool keyRuleChanged = context.parentIsArray != m_context.parentIsArray || enabled != m_enabled;
    // Depth changes the guide width, the enabled state changes the editors and the delete button,
    // and the container kind decides whether there is a chevron. These reach beyond the key and
    // value columns, so the whole row is built anew.
    const bool rebuildAll = depth != m_depth || enabled != m_enabled || node.container != previous.container;
    m_node = node;
    m_context = context;
    if (rebuildAll) {
        m_depth = depth;
        m_enabled = enabled;
        buildAll();
        return;
    }
    // A changed enabled state has already returned above, so here the parent has turned into an
    // array or stopped being one, and the key switches between field and label.
    if (keyRuleChanged) {
        unregisterFields();
        buildKey();
        registerFields();
    } else if (node.key != previous.key) {
        if (m_keyField != nullptr) {
            // Written into the existing field, which keeps its focus. A label is rebuilt instead,
            // because its elided text and tool tip both derive from the key.
            m_keyField->setText(node.key);
        } else if (m_keyLabel != nullptr) {
            buildKey();
        }
    }
    if (valueShape() != m_builtShape) {
        unregisterFields();
        buildValue();
        // The unregister, build, register order matters: buildValue clears the pointers that
        // unregisterFields looks at, and registerFields needs the new ones.
        registerFields();
    } else if (node.value != previous.value || formatValue(node.value) != formatValue(previous.value)) {
        setValueText(formatValue(node.value));
    }
    updateChevronIcon();
    updateDeleteVisibility();
}

void JsonNodeRow::setValueText(const QString& text)
{
    if (m_numberField != nullptr) {
        // A value from the tree is shown as it is, even where the typing filter would refuse it.
        const QValidator* validator = m_numberField->validator();
        m_numberField->setValidator(nullptr);
        m_numberField->setText(text);
        m_numberField->setValidator(validator);
    } else if (m_textField != nullptr) {
        // Setting the same text again would move the cursor to the start and drop the undo
        // history.
        if (m_textField->toPlainText() != text) {
            m_textField->setPlainText(text);
        }
    } else if (m_toggle != nullptr) {
        const bool on = text == QLatin1String("true");
        m_toggle->setText(on ? QStringLiteral("true") : QStringLiteral("false"));
        m_toggle->setStyleSheet(JsonEditorControls::smallTextButtonStyleSheet(
            this, QColor::fromRgba(on ? JsonEditorTheme::kTrueColor : JsonEditorTheme::kFalseColor)));
    }
}

// The current text in the form that setValueText accepts, whichever editor is in use. Containers
// give an empty string.
QString JsonNodeRow::valueText() const
{
    if (m_numberField != nullptr) {
        return m_numberField->text();
    }
    if (m_textField != nullptr) {
        return m_textField->toPlainText();
    }
    if (m_toggle != nullptr) {
        return m_toggle->text();
    }
    return {};
}

// Passes a changed key to the controller, then reads the tree again to see whether it was taken.
// It runs on focus loss, and also directly from walkFromKey for containers.
void JsonNodeRow::commitKey()
{
    if (!m_enabled || !m_controller || m_keyField == nullptr) {
        return;
    }
    const QString text = m_keyField->text();
    // Deleting a node can take the focus from its field, so this may run for a node that the tree
    // no longer has.
    if (text == m_node.key || !JsonTreeOps::findNode(m_controller->roots(), m_node.id)) {
        return;
    }
    m_controller->commitKey(m_node.id, text);
    // A refused key (blank, or a sibling's) shows the tree's key again.
    const auto found = JsonTreeOps::findNode(m_controller->roots(), m_node.id);
    // Compared with the trimmed text, so that typing " size " and finding "size" in the tree
    // counts as accepted. The key field is checked again because the commit may have rebuilt the
    // row.
    if (found && m_keyField != nullptr && found->node.key != text.trimmed()) {
        m_keyField->setText(found->node.key);
    }
}

void JsonNodeRow::commitValue()
{
    if (!m_enabled || !m_controller || !m_node.isLeaf()) {
        return;
    }
    const QString text = valueText();
    // Unchanged text commits nothing: a value without one stays null, 3.0 stays a real. A row
    // whose node was just deleted loses its focus on the way out and commits nothing either.
    if (text == formatValue(m_node.value) || !JsonTreeOps::findNode(m_controller->roots(), m_node.id)) {
        return;
    }
    // This runs inside event handling, and Qt doesn't support exceptions passing through its event
    // handlers, so a failure ends here in the log.
    try {
        m_controller->commitValue(m_node.id, parseLeafInputValue(m_node.leafType, text));
    } catch (...) {
        qCCritical(lcJsonNodeRow).noquote()
            << "Committing the field value failed:"
            << platform::Logging::describe(std::current_exception());
    }
}

// Commits at the click instead of waiting for the focus loss. The new state comes from the node,
// not from the button's text: null or false becomes true, true becomes false.
void JsonNodeRow::onBoolToggle()
{
    if (!m_enabled || !m_controller) {
        return;
    }
    const bool next = !(m_node.value.is_boolean() && m_node.value.get<bool>());
    // The commit can lead to a rebuild that replaces the button, so it is only given the focus if
    // it still exists.
    QPointer<JsonRowToggleButton> toggle = m_toggle;
    m_controller->commitValue(m_node.id, next);
    setValueText(next ? QStringLiteral("true") : QStringLiteral("false"));
    if (toggle) {
        toggle->setFocus(Qt::OtherFocusReason);
    }
}

void JsonNodeRow::cancelKeyEdit()
{
    if (m_keyField == nullptr) {
        return;
    }
    // Set before clearFocus(), which delivers the focus loss at once: onFocusOut reads the flag
    // and restores the old text instead of committing.
    m_keyEditCancelled = true;
    if (m_keyBeforeEdit) {
        m_keyField->setText(*m_keyBeforeEdit);
    }
    m_keyField->clearFocus();
}

void JsonNodeRow::cancelValueEdit()
{
    QWidget* editor = valueEditor();
    if (editor == nullptr) {
        return;
    }
    // Has to precede clearFocus() for the same reason as in cancelKeyEdit.
    m_valueEditCancelled = true;
    if (m_valueBeforeEdit) {
        setValueText(*m_valueBeforeEdit);
    }
    editor->clearFocus();
}

// Watches the fields' focus changes without consuming them, so the fields still handle them as
// usual. A replaced field that awaits deletion matches neither pointer and is ignored.
bool JsonNodeRow::eventFilter(QObject* watched, QEvent* event)
{
    const bool isKey = watched == m_keyField && m_keyField != nullptr;
    const bool isValue = watched == valueEditor() && watched != nullptr;
    if (isKey || isValue) {
        if (event->type() == QEvent::FocusIn) {
            onFocusIn(isKey);
        } else if (event->type() == QEvent::FocusOut) {
            onFocusOut(isKey);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Saves the text to return to on a cancel and clears a flag left from an earlier one, then offers
// this field's actions to the controller.
void JsonNodeRow::onFocusIn(bool isKey)
{
    if (isKey) {
        m_keyBeforeEdit = m_node.key;
        m_keyEditCancelled = false;
    } else {
        m_valueBeforeEdit = formatValue(m_node.value);
        m_valueEditCancelled = false;
    }
    publishSession(isKey);
    updateDeleteVisibility();
}

// Ends the edit, by commit or by cancel. The reason for the focus loss isn't examined, so
// switching to another window commits just like moving to another field.
void JsonNodeRow::onFocusOut(bool isKey)
{
    if (m_controller) {
        // Qt delivers the focus loss before the next field's focus gain, so this session is
        // cleared before the next field publishes its own.
        m_controller->clearEditSession(isKey ? static_cast<QWidget*>(m_keyField) : valueEditor());
    }
    if (isKey) {
        if (m_keyEditCancelled) {
            if (m_keyBeforeEdit && m_keyField != nullptr) {
                m_keyField->setText(*m_keyBeforeEdit);
            }
            m_keyEditCancelled = false;
        } else {
            commitKey();
        }
        m_keyBeforeEdit.reset();
    } else {
        if (m_valueEditCancelled) {
            if (m_valueBeforeEdit) {
                setValueText(*m_valueBeforeEdit);
            }
            m_valueEditCancelled = false;
        } else {
            commitValue();
        }
        m_valueBeforeEdit.reset();
    }
    updateDeleteVisibility();
}

void JsonNodeRow::publishSession(bool isKey)
{
    if (!m_controller) {
        return;
    }
    // The controller keeps these callbacks and may call one after the row is gone, so each holds a
    // guarded pointer and checks it before use.
    QPointer<JsonNodeRow> self(this);
    JsonFormEditSession session;
    // Evaluated once, when the session is published, and not again when the callback runs.
    session.canDelete = m_context.canDelete();
    session.onDelete = [self] {
        if (self && self->m_controller) {
            self->m_controller->deleteNode(self->m_node.id);
        }
    };
    if (isKey) {
        session.focusNode = m_keyField;
        session.onDone = [self] {
            if (self && self->m_keyField != nullptr) {
                self->m_keyField->clearFocus();
            }
        };
        session.onCancel = [self] {
            if (self) {
                self->cancelKeyEdit();
            }
        };
        session.onNext = [self] {
            if (!self) {
                return;
            }
            // A leaf's key is followed by its own value; a container has no value editor, so the
            // walk goes on to another field.
            if (self->m_node.isLeaf()) {
                if (QWidget* value = self->valueEditor()) {
                    value->setFocus(Qt::TabFocusReason);
                }
            } else {
                self->walkFromKey(true);
            }
        };
        session.onPrevious = [self] {
            if (self) {
                self->walkFromKey(false);
            }
        };
    } else {
        session.focusNode = valueEditor();
        session.onDone = [self] {
            if (self && self->valueEditor() != nullptr) {
                self->valueEditor()->clearFocus();
            }
        };
        session.onCancel = [self] {
            if (self) {
                self->cancelValueEdit();
            }
        };
        session.onNext = [self] {
            if (self && self->m_controller) {
                self->m_controller->focusNextValue(self->m_node.id);
            }
        };
        session.onPrevious = [self] {
            if (self && self->m_controller) {
                self->m_controller->focusPreviousValue(self->m_node.id);
            }
        };
    }
    m_controller->setEditSession(std::move(session));
}

// Moves from the key to the neighbouring editable field. For a container the key is committed
// first and the move is postponed, since the commit may change the rows; if this row has gone by
// then, the move is dropped.
void JsonNodeRow::walkFromKey(bool forward)
{
    if (!m_controller) {
        return;
    }
    if (m_node.isLeaf()) {
        // The focus loss commits the key.
        m_controller->focusAdjacentEditableField(m_node.id, forward);
        return;
    }
    commitKey();
    QPointer<JsonNodeRow> self(this);
    const QString id = m_node.id;
    m_controller->runAfterFrame([self, id, forward] {
        if (self && self->m_controller) {
            self->m_controller->focusAdjacentEditableField(id, forward);
        }
    });
}

// Returns whether the row claims the key, and acts only when perform is true. Enter merely drops
// the focus, and the commit follows from onFocusOut.
bool JsonNodeRow::handleKeyFieldKey(QKeyEvent* event, bool perform)
{
    if (!keyIsEditable()) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        if (perform) {
            cancelKeyEdit();
        }
        return true;
    }
    if (isEnterKey(event)) {
        if (perform) {
            m_keyField->clearFocus();
        }
        return true;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Shift+Tab normally arrives as Key_Backtab; a Key_Tab with Shift held is treated as
        // backward too.
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        if (perform) {
            if (forward && m_node.isLeaf()) {
                if (QWidget* value = valueEditor()) {
                    value->setFocus(Qt::TabFocusReason);
                }
            } else {
                walkFromKey(forward);
            }
        }
        return true;
    }
    return false;
}

// Same contract as handleKeyFieldKey: the answer must not depend on perform, which decides only
// whether anything happens.
bool JsonNodeRow::handleValueKey(QKeyEvent* event, bool perform)
{
    QWidget* editor = valueEditor();
    if (editor == nullptr) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        if (perform) {
            cancelValueEdit();
        }
        return true;
    }
    if (isEnterKey(event)) {
        // Only the multi-line field takes a line break. In a number field or on a toggle,
        // Shift+Enter ends the edit just as Enter does.
        if (m_textField != nullptr && (event->modifiers() & Qt::ShiftModifier)) {
            // A line break, written as one: the editor would insert a line separator.
            if (perform) {
                m_textField->insertPlainText(QStringLiteral("\n"));
            }
            return true;
        }
        if (perform) {
            editor->clearFocus();
        }
        return true;
    }
    if (event->key() == Qt::Key_N && hasModKey(event)) {
        // The shortcut applies only to leaf items of an array; elsewhere the key is left
        // unclaimed.
        if (!m_enabled || !m_context.parentIsArray || !m_node.isLeaf()) {
            return false;
        }
        if (perform && m_controller) {
            // Commits the typed text before the new item changes the tree. From then on the row
            // may be rebuilt or removed, so the controller is held in a local pointer for the
            // focus call.
            commitValue();
            QPointer<JsonTreeController> controller = m_controller;
            if (const auto next = controller->insertArrayItemAfterDirectChild(m_node.id)) {
                controller->focusValueField(*next);
            }
        }
        return true;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        if (perform && m_controller) {
            if (forward) {
                m_controller->focusNextValue(m_node.id);
            } else {
                m_controller->focusPreviousValue(m_node.id);
            }
        }
        return true;
    }
    return false;
}

void JsonNodeRow::updateChevronIcon()
{
    if (m_chevron == nullptr) {
        return;
    }
    const int glyph = static_cast<int>(std::lround(JsonEditorControls::iconSize(this)));
    m_chevron->setIcon(ui_kit::AppIcons::icon(m_node.isExpanded ? ui_kit::AppIcon::expandMore
                                                                : ui_kit::AppIcon::chevronRight,
                                              JsonEditorTheme::typeColor(m_node), glyph));
}

// The button shows while the pointer is over the row or one of its fields has the focus, provided
// the context allows deletion. Called after anything that may change one of these; an unchanged
// result returns early, so a running fade isn't restarted.
void JsonNodeRow::updateDeleteVisibility()
{
    if (m_deleteButton == nullptr) {
        return;
    }
    const bool fieldFocused = (m_keyField != nullptr && m_keyField->hasFocus()) ||
                              (valueEditor() != nullptr && valueEditor()->hasFocus());
    const bool show = m_context.canDelete() && (m_hovered || fieldFocused);
    if (show == m_deleteShown) {
        return;
    }
    m_deleteShown = show;
    m_deleteButton->setAttribute(Qt::WA_TransparentForMouseEvents, !show);
    m_deleteFade->stop();
    // Starts from the current opacity, so a reversal doesn't jump: leaving the row at 0.4 fades
    // from 0.4 to 0.
    m_deleteFade->setStartValue(m_deleteOpacity->opacity());
    m_deleteFade->setEndValue(show ? 1.0 : 0.0);
    m_deleteFade->start();
}

void JsonNodeRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    updateDeleteVisibility();
}

// Qt sends no leave event when the pointer moves onto a child widget, so the delete button stays
// visible while the pointer travels to it.
void JsonNodeRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    updateDeleteVisibility();
}

// Draws the guide lines and, for a leaf, the type dot in the blank chevron column; the child
// widgets are painted on top.
void JsonNodeRow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const JsonEditorTheme theme(this);
    const double guideWidth = JsonTreeGuide::guideWidth(this, m_depth);
    JsonTreeGuide::positionedGuide(this, m_depth, theme.guideColor())
        .paint(painter, QRectF(0, 0, guideWidth, height()));
    if (m_node.isLeaf()) {
        const double diameter = JsonEditorControls::iconSize(this) / 2;
        // The middle of the chevron column: with a guide width of 40 and a toggle width of 20, x
        // is 50. An icon size of 16 gives a diameter of 8, so a radius of 4.
        const QPointF centre(guideWidth + theme.toggleWidth() / 2, height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(JsonEditorTheme::typeColor(m_node));
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    }
}

} // namespace mirt::properties
