/*
 * Builds a column of rows from the note editor's state and redraws it whenever that state, the
 * opened note id, the space list or the language changes. Data flows one way: refresh() reads the
 * state and fills the tag input, the front matter section, the times and the count, while
 * refreshSpaceRow() rebuilds the space row. Edits go back through the editor notifier, whose
 * change signal leads to refresh() again. The editor service is dereferenced without a check, so
 * it must be set; the space list and the opened note id may be null.
 */
#include "properties/note_editor_properties.h"

#include "editor/note_editor_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/localized_text.h"
#include "properties/note_meta_section.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/space_list_loading_shared.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/date_time_format.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <stdexcept>

namespace mirt::properties {

namespace {

constexpr int kListPadding = 16;
constexpr int kDividerHeight = 24;
constexpr int kRowIconSize = 20;

// A thin line in the middle of the gap between two rows.
class PropertiesDivider final : public QWidget {
public:
    // The list layout has no spacing of its own, so this height is the whole gap between two rows.
    explicit PropertiesDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(kDividerHeight); }

protected:
    // The colour is looked up on each paint, so a repaint after a theme change needs no stored
    // state. With a height of 24 the line starts at y = 12.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = ui_kit::AppThemeNotifier::of(this).scheme.outlineVariant;
        color.setAlphaF(0.6);
        painter.fillRect(QRectF(0, height() / 2.0, width(), 1), color);
    }
};

// Falls back to the main text colour when the scheme defines no valid secondary one.
QColor secondaryText(const QWidget* context)
{
    const auto& scheme = ui_kit::AppThemeNotifier::of(context).scheme;
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

QLabel* rowIcon(QWidget* parent, ui_kit::AppIcon icon)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(kRowIconSize, kRowIconSize);
    ui_kit::ThemeBinding::setLabelIcon(
        label, ui_kit::AppIcons::icon(icon, secondaryText(parent), kRowIconSize), kRowIconSize);
    return label;
}

// The lambda keeps the two raw pointers for later language changes, so the texts must outlive the
// label; the callers pass string literals.
QLabel* rowLabel(QWidget* parent, const char* en, const char* zh)
{
    auto* label = new QLabel(parent);
    platform::followLanguage(label, [label, en, zh] { label->setText(platform::localized(en, zh)); });
    label->setTextFormat(Qt::PlainText);
    label->setFont(ui_kit::AppThemeNotifier::of(parent).font(ui_kit::AppTextRole::bodySmall));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(secondaryText(parent))));
    return label;
}

// Icon and label on one line, the field 8 below; used by the space and tag rows.
QWidget* fieldRow(QWidget* parent, ui_kit::AppIcon icon, const char* en, const char* zh, QVBoxLayout** fieldLayout)
{
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* headWidget = new QWidget(row);
    // refreshSpaceRow() finds the head by this name to hide it, so both places must use the same
    // text.
    headWidget->setObjectName(QStringLiteral("field_row_head"));
    auto* head = new QHBoxLayout(headWidget);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    head->addWidget(rowIcon(headWidget, icon));
    head->addWidget(rowLabel(headWidget, en, zh));
    head->addStretch(1);
    column->addWidget(headWidget);
    *fieldLayout = new QVBoxLayout;
    (*fieldLayout)->setContentsMargins(0, 0, 0, 0);
    // The filled-in layout gets its owner here; the caller only borrows the pointer to put its
    // field in.
    column->addLayout(*fieldLayout);
    return row;
}

} // namespace

// Creates the rows in their fixed order and the tag input, then connects the sources. The signals
// are connected last because refresh() uses the rows, dividers and tag input without null checks.
NoteEditorProperties::NoteEditorProperties(NoteEditorPropertiesServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("note_editor_properties"));
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
    m_list->setSpacing(0);

    const editor::NoteEditorState& state = m_services.editor->state();
    QList<QWidget*> rows;

    QVBoxLayout* spaceField = nullptr;
    m_spaceRow = fieldRow(this, ui_kit::AppIcon::folder, "Space", "空间", &spaceField);
    m_spaceRow->setObjectName(QStringLiteral("properties_space_row"));
    m_spaceLayout = spaceField;
    rows << m_spaceRow;

    QVBoxLayout* tagField = nullptr;
    QWidget* tagRow = fieldRow(this, ui_kit::AppIcon::label, "Tags", "标签", &tagField);
    m_tags = new spaces::TagInputWidget(
        spaces::TagInputWidget::Options{
            .tags = state.tags,
            .onChanged = [this](const QStringList& tags) { m_services.editor->updateTags(tags); },
            .maxTags = 10,
            .hintText = tagHint(),
            .enabled = !isDeleted(),
            .spaceId = currentSpaceId(),
            .isDeleted = isDeleted(),
        },
        tagRow);
    tagField->addWidget(m_tags);
    rows << tagRow;

    // An empty host keeps the front matter's place in the list, so refresh() can replace the
    // section inside it without touching the order of the rows.
    m_metaHost = new QWidget(this);
    auto* metaLayout = new QVBoxLayout(m_metaHost);
    metaLayout->setContentsMargins(0, 0, 0, 0);
    rows << m_metaHost;

    m_created = addInfoRow(ui_kit::AppIcon::note, "Created Time", "创建时间");
    m_updated = addInfoRow(ui_kit::AppIcon::edit, "Updated Time", "更新时间");
    m_deleted = addInfoRow(ui_kit::AppIcon::deleteOutline, "Deleted Time", "删除时间");
    InfoRow count = addInfoRow(ui_kit::AppIcon::info, "Character count", "字符数");
    m_countValue = count.value;
    m_countValue->setObjectName(QStringLiteral("properties_character_count"));
    rows << m_created.row << m_updated.row << m_deleted.row << count.row;

    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_list->addWidget(rows.at(i));
        if (i + 1 < rows.size()) {
            auto* divider = new PropertiesDivider(this);
            m_list->addWidget(divider);
            // Rows 3, 4 and 5 are the created, updated and deleted times, so the dividers below
            // them are kept to be hidden along with them. The one below the front matter (i = 2)
            // stays, and separates it from the count when no time is shown.
            if (i >= 3) {
                m_timeDividers << divider;
            }
        }
    }
    m_list->addStretch(1);

    connect(m_services.editor, &platform::NotifierBase::changed, this, &NoteEditorProperties::refresh);
    // A change of the space list touches the space row alone, so the other rows are not refreshed
    // for it.
    if (m_services.spaceList != nullptr) {
        connect(m_services.spaceList, &platform::NotifierBase::changed, this, &NoteEditorProperties::refreshSpaceRow);
    }
    // The front matter section and the space field's object name depend on the opened id, so a
    // change of it needs a full refresh.
    if (m_services.openedNoteId != nullptr) {
        connect(m_services.openedNoteId, &platform::NotifierBase::changed, this, &NoteEditorProperties::refresh);
    }
    // The space entries, the tag hint and the count follow the language with the rest.
    platform::followLanguage(this, [this] {
        // The signature holds no language, so without clearing it refreshSpaceRow() would find it
        // unchanged and keep the entries in the former language.
        m_spaceSignature.clear();
        // The hint is set here directly because refresh() passes new options only when the tags or
        // the enabled state differ.
        spaces::TagInputWidget::Options options = m_tags->options();
        options.hintText = tagHint();
        m_tags->setOptions(std::move(options));
        refresh();
    });
}

QString NoteEditorProperties::tagHint()
{
    return platform::localized("Enter tag (supports hierarchy, e.g., Work/Project)", "输入标签（支持层级，如：工作/项目）");
}

NoteEditorProperties::InfoRow NoteEditorProperties::addInfoRow(ui_kit::AppIcon icon, const char* en, const char* zh)
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Aligned to the top so that the icon stays beside the label when the value wraps onto a
    // second line.
    line->addWidget(rowIcon(row, icon), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(rowLabel(row, en, zh));
    auto* value = new QLabel(row);
    value->setTextFormat(Qt::PlainText);
    value->setFont(ui_kit::AppThemeNotifier::of(this).font(ui_kit::AppTextRole::bodyMedium));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A panel at its narrowest puts the time of a date on the next line instead of cutting it.
    value->setWordWrap(true);
    column->addWidget(value);
    line->addLayout(column, 1);
    return {row, value};
}

QString NoteEditorProperties::characterCountText(int count)
{
    return QString::number(count) + platform::localized(" characters", " 字符");
}

// Asks for visibility relative to this widget, so a shown row counts even while the panel itself
// is hidden or on another tab.
QLabel* NoteEditorProperties::createdValue() const
{
    return m_created.row->isVisibleTo(this) ? m_created.value : nullptr;
}

QLabel* NoteEditorProperties::updatedValue() const
{
    return m_updated.row->isVisibleTo(this) ? m_updated.value : nullptr;
}

QLabel* NoteEditorProperties::deletedValue() const
{
    return m_deleted.row->isVisibleTo(this) ? m_deleted.value : nullptr;
}

// False as well while no note detail is loaded, so a draft is editable.
bool NoteEditorProperties::isDeleted() const
{
    const auto& detail = m_services.editor->state().noteDetail;
    return detail && detail->deletedAt.has_value();
}

// The loaded note's space wins; the draft's space is used when there is no detail or the detail
// names no space.
std::optional<QString> NoteEditorProperties::currentSpaceId() const
{
    const editor::NoteEditorState& state = m_services.editor->state();
    if (state.noteDetail && state.noteDetail->spaceId) {
        return state.noteDetail->spaceId;
    }
    return state.draftSpaceId;
}

std::optional<QString> NoteEditorProperties::openedNoteId() const
{
    return m_services.openedNoteId != nullptr ? m_services.openedNoteId->state() : std::nullopt;
}

// Brings every row in step with the editor's state. It may run often, so the tag input, the front
// matter section and the space field are left in place when what they depend on has not changed.
void NoteEditorProperties::refresh()
{
    const editor::NoteEditorState& state = m_services.editor->state();
    const bool deleted = isDeleted();

    refreshSpaceRow();

    spaces::TagInputWidget::Options tagOptions{
        .tags = state.tags,
        .onChanged = [this](const QStringList& tags) { m_services.editor->updateTags(tags); },
        .maxTags = 10,
        .hintText = tagHint(),
        .enabled = !deleted,
        .spaceId = currentSpaceId(),
        .isDeleted = deleted,
    };
    if (m_tags->tags() != state.tags || m_tags->isEnabled() != !deleted) {
        m_tags->setOptions(std::move(tagOptions));
        m_tags->setEnabled(!deleted);
    }

    const std::optional<QString> noteId = openedNoteId();
    // A section belongs to one note id: another id gets a new section, the same id only new state.
    // The null check is needed for a note without an id, where both ids would compare equal before
    // any section exists.
    if (m_meta == nullptr || m_meta->noteId() != noteId) {
        delete m_meta;
        m_meta = new NoteMetaSection(noteId, state, !deleted, m_services.editor, m_services.preferences, m_metaHost);
        m_metaHost->layout()->addWidget(m_meta);
    } else {
        m_meta->setState(state, !deleted);
    }

    const bool hasDetail = state.noteDetail.has_value();
    m_created.row->setVisible(hasDetail);
    m_updated.row->setVisible(hasDetail);
    m_deleted.row->setVisible(deleted);
    // Same order as the rows: below created, below updated, below deleted. For a loaded note not
    // in the trash the first two show and the third is hidden.
    if (m_timeDividers.size() == 3) {
        m_timeDividers[0]->setVisible(hasDetail);
        m_timeDividers[1]->setVisible(hasDetail);
        m_timeDividers[2]->setVisible(deleted);
    }
    if (hasDetail) {
        m_created.value->setText(ui_kit::formatDateTime(state.noteDetail->createdAt));
        m_updated.value->setText(ui_kit::formatDateTime(state.noteDetail->updatedAt));
        // deletedAt is dereferenced only when deleted is true, which guarantees it has a value.
        m_deleted.value->setText(deleted ? ui_kit::formatDateTime(*state.noteDetail->deletedAt) : QString());
    }
    m_countValue->setText(characterCountText(characterCount(state.content)));
}

// Shows one of three forms: loading, error or the dropdown. A signature of what the form depends
// on is compared with the last one, and the content is rebuilt only when they differ, so unrelated
// edits such as typing leave the dropdown alone.
void NoteEditorProperties::refreshSpaceRow()
{
    const bool deleted = isDeleted();
    const std::optional<QString> current = currentSpaceId();
    const spaces::SpaceListValue value =
        m_services.spaceList != nullptr ? m_services.spaceList->state() : spaces::SpaceListValue::loading();
    enum class Shown { loading, error, list };
    // A value is tested first, so a list that is at hand is shown whatever else the value reports.
    const Shown shown = value.hasValue() ? Shown::list : value.isLoading() ? Shown::loading : Shown::error;

    // For a loaded list with no error text, space a named Work, a live note n1 and a as the
    // current space this gives "2||a|0|n1|a=Work". The control character keeps "no space" distinct
    // from an empty id.
    QString signature = QString::number(int(shown)) + u'|' + value.error() + u'|' + current.value_or(u"\x1f"_qs) +
                        u'|' + QString::number(deleted) + u'|' + openedNoteId().value_or(QString());
    if (shown == Shown::list) {
        for (const spaces::SpaceItemWithCount& item : value.value().spaces) {
            signature += u'|' + item.space.id + u'=' + item.space.name;
        }
    }
    if (signature == m_spaceSignature && m_spaceContent) {
        return;
    }
    m_spaceSignature = signature;
    // This can run inside the old dropdown's own change callback, by way of chooseSpace() and the
    // editor's signal, so the widget is deleted later instead of at once. Hiding it keeps it from
    // showing beside its successor until then.
    if (m_spaceContent) {
        m_spaceContent->hide();
        m_spaceContent->deleteLater();
    }
    // A plain pointer, unlike m_spaceContent, so it must be reset by hand; it stays null in the
    // loading and error forms.
    m_spaceField = nullptr;
    // The loading and error forms bring their own label; the list form uses the row's.
    if (auto* head = m_spaceRow->findChild<QWidget*>(QStringLiteral("field_row_head"))) {
        head->setVisible(shown == Shown::list);
    }

    if (shown == Shown::loading) {
        m_spaceContent = spaces::SpaceListLoadingShared::propertiesDirectoryRow(m_spaceRow);
    } else if (shown == Shown::error) {
        // The callback holds its own copy of the refresh function, which may be empty, and does
        // not refer to this widget.
        m_spaceContent = spaces::SpaceListLoadingShared::propertiesDirectoryError(
            [refresh = m_services.refreshSpaces] {
                if (refresh) {
                    refresh();
                }
            },
            value.error(), m_spaceRow);
    } else {
        const auto entries = spaces::AppSpaceDropdownEntries::forNoteEditorWithCurrent(
            current, platform::ActiveLocalization::instance().kind(), value.value());
        auto* field = new ui_kit::AppAnchoredDropdownField<QString>(m_spaceRow);
        field->setObjectName(QStringLiteral("dir-selector-") + openedNoteId().value_or(QStringLiteral("null")));
        platform::followLanguage(field, [field] {
            field->setAccessibleName(platform::localized("Space", "空间"));
        });
        field->setEntries(entries);
        // The value is matched against the entries just built, so it is set after them.
        field->setValue(spaces::AppSpaceDropdownEntries::coerceNoteEditorSpaceId(current, entries));
        field->setEnabled(!deleted);
        if (!deleted) {
            field->setOnChanged([this](const QString& id) { chooseSpace(id); });
        }
        m_spaceField = field;
        m_spaceContent = field;
    }
    m_spaceLayout->addWidget(m_spaceContent);
}

// Turns a dropdown entry into the id and name the editor needs. An entry without an API id is the
// inbox; any other id must be in the loaded list, so while no list is loaded only the inbox can be
// chosen.
void NoteEditorProperties::chooseSpace(const QString& entryId)
{
    const spaces::SpaceListValue value =
        m_services.spaceList != nullptr ? m_services.spaceList->state() : spaces::SpaceListValue::loading();
    const std::optional<QString> apiId = spaces::AppSpaceDropdownEntries::noteEditorSpaceIdForApi(entryId);
    QString name;
    if (!apiId) {
        name = platform::localized("Inbox", "收件箱");
    } else {
        bool found = false;
        if (value.hasValue()) {
            for (const spaces::SpaceItemWithCount& item : value.value().spaces) {
                if (item.space.id == *apiId) {
                    name = item.space.name;
                    found = true;
                    break;
                }
            }
        }
        // Thrown before the editor is called, so a failed choice leaves the note's space as it
        // was.
        if (!found) {
            throw std::runtime_error("Directory not found");
        }
    }
    (void)m_services.editor->updateSpace(apiId, name);
}

} // namespace mirt::properties
