/*
 * Edits a list of tags as a row of chips with two line edits, one for a new tag and one that takes
 * the place of the chip being edited. Keys, focus changes and clicks of both fields arrive through
 * eventFilter(); accepted changes go out through onChanged and come back through setOptions(),
 * which rebuilds the row. Since onChanged may destroy the editor, code that goes on after it holds
 * a QPointer; elsewhere the call comes last. The m_skipNextBlur marks let a field's next focus-out
 * pass without committing its text, for focus moves that do not mean the user left it.
 */
#include "spaces/tag_input_widget.h"

#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "spaces/tag_chip.h"
#include "spaces/tag_input_flow_layout.h"
#include "spaces/tag_input_rules.h"
#include "spaces/tag_input_suggestions_overlay.h"
#include "spaces/tag_input_tap_group.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/theme_binding.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

MIRT_LOGGING_CATEGORY(lcTagInput, "mirt.spaces.TagInputWidget")

namespace mirt::spaces {

namespace {

TagInputRules::Localization activeLocalization()
{
    return platform::ActiveLocalization::instance().kind();
}

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TagInputWidget::TagInputWidget(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("TagInputWidget"));
    // A click on the editor's background takes the focus out of its fields, and Escape that
    // neither field handled still reaches the editor.
    setFocusPolicy(Qt::ClickFocus);
    // The id is the editor's own address: unique among live editors and never 0, which groupOf()
    // answers for an unmarked widget.
    TagInputTapGroup::mark(this, tapGroupId());
    m_flow = new TagInputFlowLayout(this);

    m_newField = new QLineEdit(this);
    m_newField->setObjectName(QStringLiteral("TagInputNewField"));
    // At least its own width, and the rest of its line, so the hint is not cut early.
    m_newField->setMinimumWidth(kNewFieldWidth);
    m_newField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_newField->installEventFilter(this);
    connect(m_newField, &QLineEdit::textChanged, this, [this] { onNewTextChanged(); });

    m_editField = new QLineEdit(this);
    m_editField->setObjectName(QStringLiteral("TagInputEditField"));
    m_editField->setFixedWidth(kEditFieldWidth);
    m_editField->installEventFilter(this);
    m_editField->hide();
    connect(m_editField, &QLineEdit::textChanged, this, [this] { onEditTextChanged(); });

    m_tapGroup = std::make_unique<TagInputTapGroup>(tapGroupId(), [this] { onOutsidePress(); });
    // Styled again once a theme is fully installed: the recolouring of the theme switch would
    // take the new hint colour for a role of the old scheme that shares it and move it on.
    ui_kit::ThemeBinding::bind(this, [this](const ui_kit::AppTheme&) { restyleFields(); });
    bindCatalog();
    // Needs the layout and both fields in place: the row takes its chip height from the new-tag
    // field and hides the edit field.
    rebuildChips();
}

TagInputWidget::~TagInputWidget()
{
    // The application filter goes first, so no press can start a commit while the rest is taken
    // down.
    m_tapGroup.reset();
    unbindCatalog();
    if (m_overlay)
        m_overlay->dismiss();
    m_overlay.reset();
    // Fields going away must not run their focus handlers on a half-destroyed editor.
    m_newField->removeEventFilter(this);
    m_editField->removeEventFilter(this);
    disconnect(m_newField, nullptr, this, nullptr);
    disconnect(m_editField, nullptr, this, nullptr);
}

QList<TagChip*> TagInputWidget::chips() const
{
    QList<TagChip*> out;
    for (const QPointer<TagChip>& chip : m_chips) {
        if (chip)
            out << chip;
    }
    return out;
}

// The differences are taken before the move, because afterwards the old options are gone; the
// catalogue is rebound after it, because bindCatalog() reads the new ones. A change of the hint,
// the callback or the maximum alone keeps the catalogue entry and only restyles and rebuilds.
void TagInputWidget::setOptions(Options options)
{
    const bool keyChanged = options.spaceId != m_options.spaceId ||
                            options.isDeleted != m_options.isDeleted ||
                            options.enabled != m_options.enabled;
    const bool tagsChanged = options.tags != m_options.tags;
    const bool wasOpen = suggestionsOpen();
    // Reset directly rather than through selectChip(): the rebuild below creates the chips anew
    // and gives each its selected state.
    if (tagsChanged || !options.enabled)
        m_selectedChip.reset();
    m_options = std::move(options);
    if (keyChanged) {
        unbindCatalog();
        bindCatalog();
        if (!m_options.enabled) {
            dismissSuggestions();
            if (m_editingIndex)
                finishTagEdit();
        }
    }
    // An edit survives a new list as long as its index still exists. Editing index 2 ends when the
    // list shrinks to two tags, since 2 >= 2.
    if (m_editingIndex && *m_editingIndex >= m_options.tags.size())
        finishTagEdit();
    restyleFields();
    rebuildChips();
    // The refresh runs later, when the editor may be gone or the panel closed, so both are checked
    // again. The highlight is reset only for another catalogue scope; a mere change of tags keeps
    // it.
    if (wasOpen && (keyChanged || tagsChanged)) {
        QPointer<TagInputWidget> self(this);
        platform::defer(this, [self, keyChanged] {
            if (self && self->suggestionsOpen())
                self->syncSuggestionsOverlay(keyChanged);
        });
    }
}

void TagInputWidget::setTags(const QStringList& tags)
{
    Options next = m_options;
    next.tags = tags;
    setOptions(std::move(next));
}

// Does nothing while an entry is bound, so a change of scope has to call unbindCatalog() first. A
// disabled editor stays unbound and therefore gets no suggestions.
void TagInputWidget::bindCatalog()
{
    if (!m_options.enabled || m_entry)
        return;
    TagCatalogEntry& entry = TagCatalog::obtain(m_options.spaceId, m_options.isDeleted);
    m_entry = &entry;
    m_entryConnection =
        connect(&entry, &TagCatalogEntry::changed, this, [this] { onCatalogChanged(); });
    m_index = TagSelectorTreeState::fromItems(entry.items());
}

// Also empties the index, so suggestions of the old scope cannot show up under the new one.
void TagInputWidget::unbindCatalog()
{
    disconnect(m_entryConnection);
    m_entry.clear();
    m_index = TagSelectorTreeState();
}

void TagInputWidget::onCatalogChanged()
{
    if (!m_entry)
        return;
    // The index is rebuilt even with the panel closed, because the next time it opens it reads
    // m_index and not the entry.
    m_index = TagSelectorTreeState::fromItems(m_entry->items());
    if (suggestionsOpen())
        syncSuggestionsOverlay(false);
}

void TagInputWidget::restyleFields()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    const QColor fill = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest
                                                                : scheme.surface;
    for (QLineEdit* field : {m_newField, m_editField}) {
        const bool invalid = field == m_newField ? m_newInvalid : m_editInvalid;
        const ui_kit::TagInputDecoration decoration =
            ui_kit::DesktopCompactInputs::tagInputDecoration(
                scheme.error, fill, scheme.primary, invalid, scheme.onSurfaceVariant,
                field == m_newField ? m_options.hintText : QString(), scheme.outlineVariant);
        QString sheet = decoration.styleSheet();
        sheet += QStringLiteral("QLineEdit { color: %1; }")
                     .arg(ui_kit::AppStyle::cssColor(invalid ? scheme.error : scheme.onSurface));
        // Setting a style sheet makes Qt style the widget again, and this method runs on typed
        // text changes, so an unchanged sheet is left alone.
        if (field->styleSheet() != sheet)
            field->setStyleSheet(sheet);
        field->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
        field->setPlaceholderText(decoration.hintText);
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, decoration.hintColor);
        field->setPalette(palette);
    }
}

void TagInputWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyleFields();
}

// Builds the row from m_options.tags, m_editingIndex and m_selectedChip, so these must be up to
// date before the call. The two fields are reused across rebuilds, while the chips are replaced.
void TagInputWidget::rebuildChips()
{
    // Deleting a layout item leaves its widget alive, which is what lets the fields be added again
    // below.
    while (QLayoutItem* item = m_flow->takeAt(0))
        delete item;
    for (const QPointer<TagChip>& chip : std::as_const(m_chips)) {
        if (chip) {
            chip->hide();
            // Deleted later, not here: a rebuild can run inside a chip's own callback, as when
            // onRemove leads to onChanged and the caller answers with setTags(). Hiding it first
            // keeps the old chip from showing until then.
            chip->deleteLater();
        }
    }
    m_chips.clear();
    const int chipHeight = m_newField->sizeHint().height();
    const QStringList& tags = m_options.tags;
    for (int i = 0; i < tags.size(); ++i) {
        // An empty m_editingIndex equals no i, so without an edit every tag gets a chip. With one,
        // the edit field stands at that position and m_chips is one shorter than the tag list.
        if (m_editingIndex == i) {
            m_flow->addWidget(m_editField);
            m_editField->show();
            continue;
        }
        TagChip::Options chip;
        chip.tag = tags[i];
        chip.enabled = m_options.enabled;
        chip.height = chipHeight;
        // The callbacks hold the position in this very list, so the chips must be rebuilt whenever
        // the list changes.
        chip.onLabelClicked = [this, i] { startEditingTag(i); };
        chip.onRemove = [this, i] { removeTagAt(i); };
        auto* widget = new TagChip(std::move(chip), this);
        widget->setSelected(m_selectedChip == i);
        m_flow->addWidget(widget);
        widget->show();
        m_chips << widget;
    }
    if (!m_editingIndex)
        m_editField->hide();
    if (TagInputRules::showsNewTagField(m_options.enabled, int(tags.size()), m_options.maxTags,
                                        m_editingIndex.has_value())) {
        m_flow->addWidget(m_newField);
        m_newField->show();
    } else {
        m_newField->hide();
    }
    updateGeometry();
    // Lays the row out now instead of at the next layout request, so the geometry is current when
    // this returns.
    m_flow->activate();
}

// Sets text without the change handlers acting on it: setText() emits textChanged before it
// returns, and both handlers leave while m_settingText is true. The former value is put back
// rather than false, so a nested call does not lift the guard of an outer one.
void TagInputWidget::setFieldText(QLineEdit* field, const QString& text)
{
    const bool was = std::exchange(m_settingText, true);
    field->setText(text);
    field->setCursorPosition(int(text.size()));
    m_settingText = was;
}

void TagInputWidget::showMessage(const QString& text)
{
    // Inside a modal the bar goes on its layer, above the scrim; else on the window.
    QWidget* host = window();
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<ui_kit::ModalOverlay*>(w) != nullptr) {
            host = w;
            break;
        }
    }
    ui_kit::AppSnackBar::show(host, text, ui_kit::AppSnackBar::Tint::normal,
                              std::chrono::milliseconds(kMessageMs));
}

// Leaves m_options.tags as it is; the list changes only when the caller answers onChanged with new
// options. The message comes first because onChanged may destroy this editor, and callers that go
// on afterwards have to check for that.
void TagInputWidget::addTag(const QString& text)
{
    const TagInputRules::Outcome outcome =
        TagInputRules::addTag(m_options.tags, text, m_options.maxTags, activeLocalization());
    if (outcome.message)
        showMessage(*outcome.message);
    if (outcome.tags && m_options.onChanged)
        m_options.onChanged(*outcome.tags);
}

// The answer says that there was a valid pending text, not that the tag was accepted: if addTag()
// refuses it with a message, the field is emptied all the same.
bool TagInputWidget::flushPendingInput()
{
    const std::optional<QString> pending = peekPendingValidTag();
    if (!pending)
        return false;
    QPointer<TagInputWidget> self(this);
    addTag(*pending);
    if (!self)
        return true;
    setFieldText(m_newField, QString());
    m_newInvalid = false;
    restyleFields();
    return true;
}

std::optional<QString> TagInputWidget::peekPendingValidTag() const
{
    return TagInputRules::peekPendingValidTag(m_newField->text(), m_newInvalid);
}

// ---- The new-tag field

void TagInputWidget::onNewTextChanged()
{
    // Text set by the editor itself is no typing; without this check, emptying the field would
    // restyle it and open suggestions again.
    if (m_settingText)
        return;
    QString text = m_newField->text();
    m_newInvalid = TagInputRules::isMarkedInvalid(text);
    if (const std::optional<TagInputRules::CommaSplit> split = TagInputRules::splitAtComma(text)) {
        // The field holds the rest before the chip arrives: a chip that fills the editor
        // takes the field away, and leaving it then offers that rest.
        setFieldText(m_newField, split->remaining);
        text = split->remaining;
        m_newInvalid = TagInputRules::isMarkedInvalid(text);
        QPointer<TagInputWidget> self(this);
        addTag(split->tag);
        if (!self)
            return;
    }
    restyleFields();
    // Suggestions follow typing only; a text change without focus must not open a panel under the
    // field.
    if (m_newField->hasFocus())
        ensureCatalogAndShow(m_newField, text);
}

void TagInputWidget::submitNew()
{
    // A highlighted suggestion wins over the typed text, even when that text is marked invalid.
    if (suggestionsOpen()) {
        if (const std::optional<TagInputSuggestion> picked = m_overlay->highlighted()) {
            handleSuggestionSelected(*picked);
            return;
        }
    }
    const QString trimmed = m_newField->text().trimmed();
    if (trimmed.isEmpty() || m_newInvalid)
        return; // an invalid text stays, marked, without a message
    QPointer<TagInputWidget> self(this);
    addTag(trimmed);
    if (!self)
        return;
    setFieldText(m_newField, QString());
    m_newInvalid = false;
    restyleFields();
    // The new tag may have filled the editor, and the rebuild then hides the field, which cannot
    // take the focus.
    if (m_newField->isVisible())
        m_newField->setFocus(Qt::OtherFocusReason);
}

void TagInputWidget::onNewFocusIn()
{
    if (!m_dismissedByUser)
        ensureCatalogAndShow(m_newField, m_newField->text());
}

// The selection and the user's dismissal end with each focus loss, even a skipped one. The mark is
// used up by a single focus-out; without it, leaving the field closes the panel and commits a
// valid pending text.
void TagInputWidget::onNewFocusOut()
{
    selectChip(std::nullopt);
    m_dismissedByUser = false;
    if (m_skipNextBlurNew) {
        m_skipNextBlurNew = false;
        return;
    }
    dismissSuggestions();
    flushPendingInput();
}

// The mark is set before clearFocus() because that call delivers the focus-out at once, and
// onNewFocusOut() uses the mark up there. Without focus no such event follows, so the mark is
// taken back, or it would swallow the next real focus loss.
void TagInputWidget::cancelPendingInput()
{
    dismissSuggestions();
    if (!m_newField->text().isEmpty() || m_newInvalid) {
        m_skipNextBlurNew = true;
        setFieldText(m_newField, QString());
        m_newInvalid = false;
        restyleFields();
    }
    if (m_newField->hasFocus())
        m_newField->clearFocus();
    else
        m_skipNextBlurNew = false;
}

// ---- Editing a chip

void TagInputWidget::startEditingTag(int index)
{
    // The index comes from a chip's callback, and a disabled editor still shows chips, so both are
    // checked here.
    if (!m_options.enabled || index < 0 || index >= m_options.tags.size())
        return;
    const QString tag = m_options.tags[index];
    QPointer<TagInputWidget> self(this);
    // Only one text may be open at a time: the pending new tag and any other edit are committed
    // first. Each commit can call onChanged, which may change the list or destroy the editor,
    // hence the checks after both.
    flushPendingInput();
    if (!self || m_editingIndex == index)
        return;
    if (m_editingIndex) {
        commitTagEdit(*m_editingIndex);
        if (!self)
            return;
    }
    // The pending tag or the other edit may have moved this chip.
    if (index >= m_options.tags.size() || m_options.tags[index] != tag) {
        // With a, b, c and a click on c (index 2), a commit that leaves b, c fails the bounds
        // check at 2, and the search finds c at 1. A tag that is gone altogether starts no edit.
        index = int(m_options.tags.indexOf(tag));
        if (index < 0)
            return;
    }
    // The index is set before the rebuild, which puts the edit field in the chip's place and shows
    // it; only then can it take the focus.
    m_editingIndex = index;
    m_editInvalid = false;
    m_caretToEndPending = true;
    setFieldText(m_editField, tag);
    restyleFields();
    rebuildChips();
    m_editField->setFocus(Qt::MouseFocusReason);
    // After the next frame: the field has been laid out in the chip's place.
    platform::defer(this, [this, index] {
        // Another edit may have started or this one ended in the meantime; the focus must not be
        // pulled back for it.
        if (m_editingIndex != index)
            return;
        if (!m_editField->hasFocus())
            m_editField->setFocus(Qt::OtherFocusReason);
        placeEditCaretAtEnd();
        // A second pass puts the caret at the end once more after focus handling has settled.
        // Until then m_caretToEndPending makes a focus-in do the same.
        platform::defer(this, [this] {
            placeEditCaretAtEnd();
            m_caretToEndPending = false;
        });
    });
}

void TagInputWidget::placeEditCaretAtEnd()
{
    if (m_editingIndex && m_editField->hasFocus())
        m_editField->setCursorPosition(int(m_editField->text().size()));
}

void TagInputWidget::onEditTextChanged()
{
    if (m_settingText)
        return;
    m_editInvalid = TagInputRules::isMarkedInvalid(m_editField->text());
    restyleFields();
    if (m_editField->hasFocus())
        ensureCatalogAndShow(m_editField, m_editField->text());
}

void TagInputWidget::onEditFocusIn()
{
    // The filter runs before the field handles its own focus-in, so this placement may not last;
    // the deferred ones in startEditingTag() come after it.
    if (m_caretToEndPending)
        placeEditCaretAtEnd();
    if (!m_dismissedByUser)
        ensureCatalogAndShow(m_editField, m_editField->text());
}

void TagInputWidget::onEditFocusOut()
{
    m_dismissedByUser = false;
    if (m_skipNextBlurEdit) {
        m_skipNextBlurEdit = false;
        return;
    }
    dismissSuggestions();
    if (!m_editingIndex)
        return;
    const int index = *m_editingIndex;
    // The commit waits, so a focus that comes straight back keeps the edit going. By then the edit
    // may have ended or moved to another chip, which the index comparison catches.
    platform::defer(this, [this, index] {
        if (m_editingIndex == index && !m_editField->hasFocus())
            commitTagEdit(index);
    });
}

void TagInputWidget::submitEdit()
{
    if (suggestionsOpen()) {
        if (const std::optional<TagInputSuggestion> picked = m_overlay->highlighted()) {
            handleSuggestionSelected(*picked);
            return;
        }
    }
    if (m_editingIndex)
        commitTagEdit(*m_editingIndex);
}

// Ends the edit whether or not the new text is accepted: after a refusal the chip returns with its
// old tag, because m_options.tags was not touched. A suggestion refused in applySuggestionToEdit()
// keeps the edit open instead.
void TagInputWidget::commitTagEdit(int index)
{
    dismissSuggestions();
    if (m_editingIndex != index || index >= m_options.tags.size())
        return;
    // The outcome is worked out before finishTagEdit(), which empties the field this reads from.
    const TagInputRules::Outcome outcome = TagInputRules::commitEdit(
        m_options.tags, index, m_editField->text(), activeLocalization());
    finishTagEdit();
    if (outcome.message)
        showMessage(*outcome.message);
    if (outcome.tags && m_options.onChanged)
        m_options.onChanged(*outcome.tags);
}

// Clears the edit state and gives the chip its place back without reporting anything; callers with
// a result call onChanged afterwards.
void TagInputWidget::finishTagEdit()
{
    m_caretToEndPending = false;
    // Reset before the focus moves, so that handlers run by the focus change find no edit to
    // commit.
    m_editingIndex.reset();
    m_editInvalid = false;
    // Leaving the field is the edit's end, not a focus loss to act on.
    // The focus rests on the editor rather than wandering to the next field.
    if (m_editField->hasFocus()) {
        // setFocus() delivers the field's focus-out before it returns, so the mark has to be set
        // first.
        m_skipNextBlurEdit = true;
        setFocus(Qt::OtherFocusReason);
    }
    setFieldText(m_editField, QString());
    restyleFields();
    rebuildChips();
    // If the field had no focus, or its focus-out has already passed, a mark left standing would
    // swallow the loss that ends the next edit.
    if (!m_editField->hasFocus())
        m_skipNextBlurEdit = false;
}

// Drops the typed text: the commit is never reached, and the rebuilt chip shows the tag from the
// unchanged list. The mark covers every focus change on the way and is cleared at the end.
void TagInputWidget::cancelTagEdit()
{
    m_skipNextBlurEdit = true;
    dismissSuggestions();
    finishTagEdit();
    m_editField->clearFocus();
    m_skipNextBlurEdit = false;
}

void TagInputWidget::removeTagAt(int index)
{
    const std::optional<TagInputRules::Removal> removal =
        TagInputRules::removeTagAt(m_options.tags, index, m_editingIndex);
    if (!removal)
        return;
    if (m_editingIndex == index)
        finishTagEdit();
    // Removing a tag can shift the one being edited, so its new position is stored before
    // onChanged: the caller's answer rebuilds the row from it. The line follows finishTagEdit(),
    // which resets the index.
    m_editingIndex = removal->editingIndex;
    if (m_options.onChanged)
        m_options.onChanged(removal->tags);
}

// ---- Suggestions

TagInputSuggestionsOverlay& TagInputWidget::overlay()
{
    // Created on first use, so an editor that never shows suggestions has no panel. It gets the
    // same group id the editor marks itself with.
    if (!m_overlay) {
        TagInputSuggestionsOverlay::Callbacks callbacks;
        callbacks.onSelected = [this](const TagInputSuggestion& s) { handleSuggestionSelected(s); };
        callbacks.onPointerInteract = [this] { onSuggestionPointerInteract(); };
        // Closing along with its anchor is not the user's choice, so m_dismissedByUser stays as it
        // was and a later focus-in may open the panel again.
        callbacks.onClosedByAnchor = [] {};
        callbacks.onDismissedByOutside = [this] { onSuggestionsDismissedByOutside(); };
        m_overlay = std::make_unique<TagInputSuggestionsOverlay>(std::move(callbacks),
                                                                 tapGroupId());
    }
    return *m_overlay;
}

bool TagInputWidget::suggestionsOpen() const
{
    return m_overlay && m_overlay->isOpen();
}

void TagInputWidget::dismissSuggestions()
{
    if (m_overlay)
        m_overlay->dismiss();
}

void TagInputWidget::dismissSuggestionsByUser()
{
    // Keeps a focus-in from reopening what the user just closed. Losing the focus lifts it, and so
    // does showing the panel again by typing, a click or the Down key, which do not ask for this
    // flag.
    m_dismissedByUser = true;
    dismissSuggestions();
}

QLineEdit* TagInputWidget::fieldInUse() const
{
    return m_editingIndex ? m_editField : m_newField;
}

bool TagInputWidget::ensureCatalogAndShow(QLineEdit* anchor, const QString& text)
{
    if (!m_options.enabled)
        return false;
    // A full list takes no new tag, so nothing is offered: with maxTags 10 and ten tags the panel
    // closes. An edit replaces a tag instead of adding one and still gets suggestions.
    if (m_options.tags.size() >= m_options.maxTags && !m_editingIndex) {
        dismissSuggestions();
        return false;
    }
    if (!m_entry) {
        qCDebug(lcTagInput) << "No tag catalogue, showing no suggestions";
        return false;
    }
    if (!anchor->isVisible())
        return false;
    (void)m_entry->ensureLoaded();
    // The index is read only after ensureLoaded(), so a change signalled during that call is
    // already in m_index. One signalled later arrives through onCatalogChanged(), which refreshes
    // the open panel.
    const std::optional<int> except = anchor == m_editField ? m_editingIndex : std::nullopt;
    std::vector<TagInputSuggestion> list =
        TagInputSuggestions::build(except, text, m_index, m_options.tags);
    const bool loading = m_entry && m_entry->isLoading();
    // An empty list closes the panel only once loading is over; until then the panel opens with
    // the loading flag and waits for the items.
    if (list.empty() && !loading) {
        dismissSuggestions();
        return false;
    }
    m_dismissedByUser = false;
    overlay().show(anchor, loading, std::move(list));
    return suggestionsOpen();
}

bool TagInputWidget::tryReopenSuggestions(QLineEdit* field)
{
    return ensureCatalogAndShow(field, field->text());
}

// Refreshes the panel where it already hangs. Unlike ensureCatalogAndShow() it starts no load,
// gives no new anchor and leaves m_dismissedByUser alone, so callers use it only while the panel
// is open.
void TagInputWidget::syncSuggestionsOverlay(bool resetHighlight)
{
    QLineEdit* field = fieldInUse();
    if (!m_entry || !field->isVisible()) {
        dismissSuggestions();
        return;
    }
    const std::optional<int> except = field == m_editField ? m_editingIndex : std::nullopt;
    std::vector<TagInputSuggestion> list =
        TagInputSuggestions::build(except, field->text(), m_index, m_options.tags);
    const bool loading = m_entry->isLoading();
    if (list.empty() && !loading) {
        dismissSuggestions();
        return;
    }
    overlay().update(loading, resetHighlight, std::move(list));
}

void TagInputWidget::handleSuggestionSelected(const TagInputSuggestion& suggestion)
{
    if (m_editingIndex)
        applySuggestionToEdit(suggestion);
    else
        applySuggestionToNew(suggestion);
}

void TagInputWidget::applySuggestionToNew(const TagInputSuggestion& suggestion)
{
    // The pick stands for the typed text, so that text is dropped, and a focus-out caused by the
    // pick must not act as leaving the field.
    m_skipNextBlurNew = true;
    setFieldText(m_newField, QString());
    m_newInvalid = false;
    restyleFields();
    QPointer<TagInputWidget> self(this);
    addTag(suggestion.path);
    if (!self)
        return;
    dismissSuggestions();
    // Runs after the caller has had its chance to rebuild the row. If the tag filled the editor,
    // the field is hidden and only the mark is cleared; otherwise the field takes the focus and
    // offers suggestions for an empty text, ready for the next tag.
    platform::defer(this, [this] {
        if (!m_newField->isVisible()) {
            m_skipNextBlurNew = false;
            return;
        }
        m_newField->setFocus(Qt::OtherFocusReason);
        // No focus loss came for the mark to skip; a stale mark would swallow the next one.
        if (m_newField->hasFocus())
            m_skipNextBlurNew = false;
        ensureCatalogAndShow(m_newField, QString());
    });
}

void TagInputWidget::applySuggestionToEdit(const TagInputSuggestion& suggestion)
{
    if (!m_editingIndex)
        return;
    m_skipNextBlurEdit = true;
    const int index = *m_editingIndex;
    // Commits the suggestion's path instead of the field's text, and does so before the edit is
    // closed, so that a refusal can leave everything as it was.
    const TagInputRules::Outcome outcome = TagInputRules::commitEdit(
        m_options.tags, index, suggestion.path, activeLocalization());
    if (outcome.message) {
        // The edit goes on; the focus never left the field.
        showMessage(*outcome.message);
        if (m_editField->hasFocus())
            m_skipNextBlurEdit = false;
        return;
    }
    dismissSuggestions();
    finishTagEdit();
    m_skipNextBlurEdit = false;
    // A press on a row also marked the new-tag field; no focus loss of it follows now.
    if (!m_newField->hasFocus())
        m_skipNextBlurNew = false;
    if (outcome.tags && m_options.onChanged)
        m_options.onChanged(*outcome.tags);
}

// A press on the panel may take the focus from whichever field is in use, so both are marked
// without asking which. The apply methods and the focus handlers take the marks back.
void TagInputWidget::onSuggestionPointerInteract()
{
    m_skipNextBlurNew = true;
    m_skipNextBlurEdit = true;
}

void TagInputWidget::onSuggestionsDismissedByOutside()
{
    dismissSuggestionsByUser();
}

// Ends an edit even when the press lands on a widget that takes no focus, where no focus-out would
// come. The new-tag field is left to its own focus-out.
void TagInputWidget::onOutsidePress()
{
    if (!m_editingIndex)
        return;
    // This mark means the focus change was already accounted for, so the press uses it up instead
    // of committing.
    if (m_skipNextBlurEdit) {
        m_skipNextBlurEdit = false;
        return;
    }
    commitTagEdit(*m_editingIndex);
}

// ---- Keys and focus

void TagInputWidget::selectChip(std::optional<int> index)
{
    if (index == m_selectedChip)
        return;
    m_selectedChip = index;
    // Tags are unique, and a chip being edited has no widget in the list.
    const QString selected = index ? m_options.tags.value(*index) : QString();
    for (const QPointer<TagChip>& chip : std::as_const(m_chips)) {
        if (chip)
            chip->setSelected(index.has_value() && chip->tag() == selected);
    }
}

bool TagInputWidget::handleBackspaceOverChips(QKeyEvent* event)
{
    // Qt adds the keypad flag to keys from the numeric pad; it is masked out so that it does not
    // count as a held modifier.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() != Qt::Key_Backspace || mods != Qt::NoModifier ||
        !m_newField->text().isEmpty() || m_options.tags.isEmpty() || !m_options.enabled)
        return false;
    // A first press only shows which tag would go, so one stray key never removes one.
    const int last = int(m_options.tags.size()) - 1;
    // With three tags and none selected, the first press selects index 2 and the second finds 2
    // selected and removes it. The selection is dropped before the removal, so no index past the
    // end of the shorter list is left behind.
    if (m_selectedChip != last) {
        selectChip(last);
        return true;
    }
    selectChip(std::nullopt);
    removeTagAt(last);
    return true;
}

// Sees the key before the line edit does: true keeps it from the field, false lets the field
// handle it as usual.
bool TagInputWidget::handleFieldKey(QLineEdit* field, QKeyEvent* event)
{
    if (field == m_newField) {
        if (handleBackspaceOverChips(event))
            return true;
        // Any other key (a modifier alone aside) lets the selected chip go.
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control &&
            event->key() != Qt::Key_Alt && event->key() != Qt::Key_Meta)
            selectChip(std::nullopt);
    }
    const bool open = suggestionsOpen();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Down:
        if (open) {
            m_overlay->moveHighlight(1);
            return true;
        }
        // Down also opens a closed panel; if there is nothing to show, the answer is false and the
        // key goes on to the field.
        return tryReopenSuggestions(field);
    case Qt::Key_Up:
        if (open) {
            m_overlay->moveHighlight(-1);
            return true;
        }
        return false;
    case Qt::Key_Tab:
        // Only a plain Tab with a highlighted row picks a suggestion; any other Tab stays the
        // usual way to move the focus.
        if (open && mods == Qt::NoModifier) {
            if (const std::optional<TagInputSuggestion> picked = m_overlay->highlighted()) {
                handleSuggestionSelected(*picked);
                return true;
            }
        }
        return false;
    case Qt::Key_Escape:
        // Escape works in steps: the first press closes an open panel and keeps the text, the next
        // one drops the text or the edit.
        if (open)
            dismissSuggestionsByUser();
        else if (field == m_newField)
            cancelPendingInput();
        else
            cancelTagEdit();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (field == m_newField)
            submitNew();
        else
            submitEdit();
        return true;
    default:
        return false;
    }
}

bool TagInputWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != m_newField && field != m_editField)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleFieldKey(field, key)) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // Escape and Enter are the field's own while it has focus, never a window shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || isEnterKey(key)) {
            // Accepting the override tells Qt to send the key on as an ordinary key press, which
            // then reaches handleFieldKey().
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (field == m_newField)
            onNewFocusIn();
        else
            onEditFocusIn();
        break;
    case QEvent::FocusOut:
        // Another window taking the focus (or this one closing) is not leaving the field.
        if (const auto reason = static_cast<QFocusEvent*>(event)->reason();
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (field == m_newField)
            onNewFocusOut();
        else
            onEditFocusOut();
        break;
    case QEvent::MouseButtonPress:
        // A click into a field that already has the focus brings no focus-in, so the panel is
        // reopened here, even after the user dismissed it.
        if (!suggestionsOpen())
            tryReopenSuggestions(field);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs when the editor itself has the focus, as after finishTagEdit(). It undoes one thing per
// Escape in the order panel, edit, pending text; with nothing left, the base class ignores the key
// and it travels on to the parent.
void TagInputWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (suggestionsOpen()) {
        dismissSuggestionsByUser();
    } else if (m_editingIndex) {
        cancelTagEdit();
    } else if (m_newField->hasFocus() || !m_newField->text().isEmpty() || m_newInvalid) {
        cancelPendingInput();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace mirt::spaces
