/*
 * Shows the list of spaces and lets the user add, rename, delete and reorder them. The page keeps
 * only interaction state: which space is selected or edited, whether a new one is being entered,
 * and which row is dragged. The spaces themselves stay in the watched notifier. Handlers change
 * that state and call rebuild, which throws the body away and creates it again; the notifier's
 * changed signal leads there too. Changes to the data run as coroutines that call the notifier,
 * check that the page still exists, and then either leave the input mode or show a failure
 * message.
 */
#include "spaces/space_settings_page.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "spaces/space_item_widget.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_name_input.h"
#include "spaces/space_order_move.h"
#include "spaces/space_settings_texts.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/theme_binding.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::spaces {

namespace {

MIRT_LOGGING_CATEGORY(lcSpaceSettings, "mirt.spaces.SpaceSettingsPage")

using platform::localized;

constexpr int kStateInset = 32;

// The layout gives up each item, so the item is deleted here. Its widget is only hidden at once
// and deleted later, because a rebuild can start from a signal of that very widget, for example a
// tapped row.
void clearPageLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel* pageLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Error texts pass through here too; plain text shows any markup in them literally instead of
    // interpreting it.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Watches the space list for as long as the page holds m_spaces. The signals are connected before
// the first rebuild, which creates the initial body from whatever state the notifier has by then.
SpaceSettingsPage::SpaceSettingsPage(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_spaces(container.watch(spaceListNotifierProvider))
{
    setObjectName(QStringLiteral("SpaceSettingsPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_newSpace = new QPushButton(localized("New Space", "新建空间"));
    m_newSpace->setObjectName(QStringLiteral("SpaceSettingsNewSpace"));
    m_newSpace->setProperty("variant", QStringLiteral("text"));
    m_newSpace->setCursor(Qt::PointingHandCursor);
    connect(m_newSpace, &QPushButton::clicked, this, &SpaceSettingsPage::startNewSpace);
    // The button lives in the scaffold's header; it goes with the page.
    connect(this, &QObject::destroyed, m_newSpace, &QObject::deleteLater);
    connect(m_spaces.get(), &platform::NotifierBase::changed, this, &SpaceSettingsPage::rebuild);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            [this] {
                // The button is not part of the body, so rebuild does not renew its text; it has
                // to be set here.
                m_newSpace->setText(localized("New Space", "新建空间"));
                rebuild();
            });
    rebuild();
}

SpaceSettingsPage::~SpaceSettingsPage() = default;

// Leaves out a row that is currently a name input, so during a rename a position in this result
// can differ from the space's index.
QList<SpaceItemWidget*> SpaceSettingsPage::items() const
{
    QList<SpaceItemWidget*> result;
    for (QWidget* row : m_rows) {
        if (auto* item = qobject_cast<SpaceItemWidget*>(row))
            result << item;
    }
    return result;
}

// Returns an empty id while no list is loaded or when the index is out of range, which deleteSpace
// then ignores.
QString SpaceSettingsPage::spaceIdAt(int index) const
{
    const SpaceListValue& value = m_spaces->state();
    if (!value.hasValue() || index < 0 || index >= int(value.value().spaces.size()))
        return {};
    return value.value().spaces[size_t(index)].space.id;
}

// The ids in the order shown; empty while there is no list. reorder works out a move from them.
QStringList SpaceSettingsPage::orderedIds() const
{
    QStringList ids;
    if (const SpaceListWithCountOut* list = m_spaces->state().valueOrNull()) {
        for (const SpaceItemWithCount& item : list->spaces)
            ids << item.space.id;
    }
    return ids;
}

// Dropping the selection leaves the input as the only active row after the rebuild.
void SpaceSettingsPage::startNewSpace()
{
    if (isBusy())
        return;
    m_addingNew = true;
    m_selectedId.reset();
    rebuild();
}

// The stretches above and below share the free height equally, and the box takes all of the page's
// spare space. Adding the widget to the box's layout makes the box its parent, so clearing the
// page deletes both.
void SpaceSettingsPage::centred(QWidget* widget)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(kStateInset, kStateInset, kStateInset, kStateInset);
    column->addStretch(1);
    column->addWidget(widget, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_layout->addWidget(box, 1);
}

// Clears everything that points into the old body before building the new one, since those widgets
// are about to be deleted. Exactly one of the four bodies follows: loading, error, empty or list.
void SpaceSettingsPage::rebuild()
{
    clearPageLayout(m_layout);
    m_rows.clear();
    m_list = nullptr;
    m_dropIndicator = nullptr;
    // A rebuild in the middle of a drag cancels it: with -1, later move and finish signals from
    // the old row have no effect.
    m_dragIndex = -1;
    m_newSpace->setEnabled(!isBusy());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const SpaceListValue& value = m_spaces->state();
    if (value.isLoading()) {
        m_bodyKind = Body::loading;
        centred(new ui_kit::AppProgressRing(32, 3));
        return;
    }
    // Loading and error must be handled before value() is read further down, as neither can be
    // counted on to carry a list.
    if (value.hasError()) {
        m_bodyKind = Body::error;
        buildError(value.error());
        return;
    }
    // While busy, an empty list still gets the list body, because the input for a new space is
    // placed there.
    if (value.value().spaces.empty() && !isBusy()) {
        m_bodyKind = Body::empty;
        auto* label = pageLabel(localized("No spaces", "暂无空间"),
                                theme.font(ui_kit::AppTextRole::bodyMedium),
                                theme.scheme.onSurfaceVariant, this);
        label->setObjectName(QStringLiteral("SpaceSettingsEmpty"));
        centred(label);
        return;
    }
    m_bodyKind = Body::list;
    buildList();
}

// Shows a general headline with the notifier's own error text in smaller type below it, then the
// Retry button, all in one box that is centred as a unit.
void SpaceSettingsPage::buildError(const QString& error)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("SpaceSettingsError"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* icon = new QLabel(box);
    ui_kit::ThemeBinding::setLabelIcon(
        icon, ui_kit::AppIcons::icon(ui_kit::AppIcon::error, theme.scheme.error, 48), 48);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(pageLabel(localized("Failed to load space list", "加载空间列表失败"),
                                theme.font(ui_kit::AppTextRole::titleMedium),
                                theme.scheme.onSurface, box));
    column->addSpacing(8);
    column->addWidget(pageLabel(error, theme.font(ui_kit::AppTextRole::bodySmall),
                                theme.scheme.onSurfaceVariant, box));
    column->addSpacing(16);
    auto* retry = new QPushButton(
        ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.onSecondaryContainer, 18),
        localized("Retry", "重试"), box);
    retry->setObjectName(QStringLiteral("SpaceSettingsRetry"));
    retry->setProperty("variant", QStringLiteral("tonal"));
    connect(retry, &QPushButton::clicked, this, [this] {
        // A forced load of the same holder: the list shows its loading form and starts over.
        if (m_spaces) {
            auto task = m_spaces->refresh();
            Q_UNUSED(task);
        }
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    centred(box);
}

// Adds one widget per space, in the list's order, either a normal row or the name input. An index
// into m_rows is therefore also the index of the space, which dragging and dropping rely on. The
// input for a new space stays out of m_rows so that this holds.
void SpaceSettingsPage::buildList()
{
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("SpaceSettingsList"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::vector<SpaceItemWithCount>& spaces = m_spaces->state().value().spaces;
    const int count = int(spaces.size());
    for (int i = 0; i < count; ++i) {
        const core_bridge::SpaceItem& space = spaces[size_t(i)].space;
        // Every row draws a divider, except the last when no new space is being entered.
        const bool divider = i < count - 1 || m_addingNew;
        // An unset m_editingId matches no space, so at most the one being renamed takes this
        // branch.
        if (m_editingId == space.id) {
            // The callback outlives this loop and the list it reads, so it needs its own copy of
            // the id.
            const QString id = space.id;
            auto* input = new SpaceNameInput(
                space.name, divider,
                [this] {
                    // Cancelling also drops the selection, so the next tap on the row selects it
                    // instead of editing it again.
                    m_editingId.reset();
                    m_selectedId.reset();
                    rebuild();
                },
                [this, id](const QString& name) {
                    // A QCoro task starts at once and keeps running after its handle is dropped,
                    // so the callback does not have to wait for the outcome; the coroutine reports
                    // it itself.
                    auto task = saveRename(id, name);
                    Q_UNUSED(task);
                },
                m_list);
            // The prefix tells the input from the normal row of the same space, whose key starts
            // with "dir-".
            input->setProperty("rowKey", QStringLiteral("edit-") + id);
            m_nameInput = input;
            column->addWidget(input);
            m_rows << input;
            continue;
        }
        auto* item =
            new SpaceItemWidget(i, space, m_selectedId == space.id, isBusy(), divider, m_list);
        item->setProperty("rowKey", QStringLiteral("dir-") + space.id);
        connect(item, &SpaceItemWidget::tapped, this, &SpaceSettingsPage::onRowTapped);
        connect(item, &SpaceItemWidget::editRequested, this, &SpaceSettingsPage::onEdit);
        // The index is turned into an id at the moment of the confirmation, and the coroutine
        // works with that id, so a change in the order while it runs does not matter.
        connect(item, &SpaceItemWidget::deleteConfirmed, this, [this](int index) {
            auto task = deleteSpace(spaceIdAt(index));
            Q_UNUSED(task);
        });
        connect(item, &SpaceItemWidget::dragStarted, this, [this, item](int index, QPoint) {
            m_dragIndex = index;
            // The lifted row fades while it is carried.
            auto* lifted = new QGraphicsOpacityEffect(item);
            lifted->setOpacity(0.5);
            // The row takes ownership of the effect; setting a null effect in onDragFinished
            // deletes it and restores full opacity.
            item->setGraphicsEffect(lifted);
        });
        connect(item, &SpaceItemWidget::dragMoved, this, &SpaceSettingsPage::onDragMoved);
        connect(item, &SpaceItemWidget::dragFinished, this, &SpaceSettingsPage::onDragFinished);
        column->addWidget(item);
        m_rows << item;
    }
    if (m_addingNew) {
        // Always the last entry, so it draws no divider, and the row above it keeps its own.
        auto* input = new SpaceNameInput(
            QString(), false,
            [this] {
                m_addingNew = false;
                rebuild();
            },
            [this](const QString& name) {
                auto task = saveNew(name);
                Q_UNUSED(task);
            },
            m_list);
        input->setProperty("rowKey", QStringLiteral("new-input"));
        m_nameInput = input;
        column->addWidget(input);
    }
    m_layout->addWidget(m_list);
    // Takes up the spare height, so a short list stays at the top of the page.
    m_layout->addStretch(1);

    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // A child of the list but not in its layout, so onDragMoved can place it freely across the
    // rows. It stays hidden until a drag moves.
    m_dropIndicator = new QWidget(m_list);
    m_dropIndicator->setObjectName(QStringLiteral("SpaceDropIndicator"));
    m_dropIndicator->setAutoFillBackground(true);
    QPalette palette = m_dropIndicator->palette();
    palette.setColor(QPalette::Window, theme.scheme.primary);
    m_dropIndicator->setPalette(palette);
    m_dropIndicator->hide();
}

// The first tap selects a row and a second tap on the same row starts renaming it. Tapping another
// row moves the selection there.
void SpaceSettingsPage::onRowTapped(int index)
{
    if (isBusy())
        return;
    const QString id = spaceIdAt(index);
    if (m_selectedId == id)
        m_editingId = id;
    else
        m_selectedId = id;
    rebuild();
}

// Goes straight to renaming, without the selecting tap that onRowTapped asks for first.
void SpaceSettingsPage::onEdit(int index)
{
    if (isBusy())
        return;
    const QString id = spaceIdAt(index);
    m_selectedId = id;
    m_editingId = id;
    rebuild();
}

// Returns the gap the pointer is nearest to, from 0 (before the first row) to the number of rows
// (after the last), or -1 without a list. With three rows of 50 px the centres are at 24, 74 and
// 124: y = 60 passes the first only and gives 1, y = 140 gives 3.
int SpaceSettingsPage::dropIndexAt(QPoint globalPos) const
{
    if (m_list == nullptr)
        return -1;
    const int y = m_list->mapFromGlobal(globalPos).y();
    int index = 0;
    for (QWidget* row : m_rows) {
        if (y < row->geometry().center().y())
            break;
        ++index;
    }
    return index;
}

void SpaceSettingsPage::onDragMoved(QPoint globalPos)
{
    if (m_dragIndex < 0 || m_dropIndicator == nullptr || m_rows.isEmpty())
        return;
    const int drop = dropIndexAt(globalPos);
    // A gap lies at the top of the row that follows it; the last gap has no such row and uses the
    // lower edge of the last one. The -1 of dropIndexAt cannot occur here, since m_list is set and
    // cleared together with the indicator.
    const int y = drop < m_rows.size() ? m_rows[drop]->geometry().top()
                                       : m_rows.back()->geometry().bottom() + 1;
    // The 2 px line straddles the boundary between two rows. At the first gap it is held at 0, so
    // it is not cut off.
    m_dropIndicator->setGeometry(0, std::max(0, y - 1), m_list->width(), 2);
    m_dropIndicator->show();
    m_dropIndicator->raise();
}

void SpaceSettingsPage::onDragFinished(QPoint globalPos)
{
    // Ends the drag state first, so that a rebuild caused by the reordering finds no drag in
    // progress.
    const int oldIndex = std::exchange(m_dragIndex, -1);
    if (m_dropIndicator)
        m_dropIndicator->hide();
    if (oldIndex >= 0 && oldIndex < m_rows.size())
        m_rows[oldIndex]->setGraphicsEffect(nullptr);
    if (oldIndex < 0)
        return;
    // The raw gap index is passed on, still counted with the dragged row in its old place.
    dropRow(oldIndex, dropIndexAt(globalPos));
}

// Gaps are counted with the row still in the list, so row 2 lies between gaps 2 and 3 and both
// mean that it stays. Gap 4 would carry it past row 3.
void SpaceSettingsPage::dropRow(int oldIndex, int dropIndex)
{
    // Dropping a row onto its own place changes nothing.
    if (dropIndex == oldIndex || dropIndex == oldIndex + 1)
        return;
    auto task = reorder(oldIndex, dropIndex);
    Q_UNUSED(task);
}

void SpaceSettingsPage::showFailure(const QString& text)
{
    // Prefers the surrounding modal as the message's host; outside one, or if the scope is not a
    // widget, the page's window is used.
    QWidget* host = dynamic_cast<QWidget*>(ui_kit::AdaptiveModalScope::maybeOf(this));
    ui_kit::AppSnackBar::show(host != nullptr ? host : window(), text,
                              ui_kit::AppSnackBar::Tint::error);
}

// The strings are taken by value because the coroutine outlives the callback that started it.
// Editing mode ends only on success, so after a failure the state still names the space being
// renamed.
QCoro::Task<void> SpaceSettingsPage::saveRename(QString id, QString name)
{
    // The page can be destroyed during the await. After it, members may be touched only once this
    // pointer has been checked.
    QPointer self(this);
    SpaceListNotifier* spaces = m_spaces.get();
    if (spaces == nullptr)
        co_return;
    try {
        co_await spaces->updateSpace(id, name);
    } catch (...) {
        if (self)
            self->showFailure(SpaceSettingsTexts::updateFailed(
                platform::Logging::describe(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    m_editingId.reset();
    m_selectedId.reset();
    rebuild();
}

// Works like saveRename, with m_addingNew as the mode to leave: a failure keeps it set, so the
// page stays in the state for entering a name.
QCoro::Task<void> SpaceSettingsPage::saveNew(QString name)
{
    QPointer self(this);
    SpaceListNotifier* spaces = m_spaces.get();
    if (spaces == nullptr)
        co_return;
    try {
        co_await spaces->createSpace(name);
    } catch (...) {
        const QString error = platform::Logging::describe(std::current_exception());
        // Logged before the page is checked, so the failure leaves a trace even if the page has
        // gone and no message can be shown.
        qCDebug(lcSpaceSettings).noquote() << "创建目录失败: " << error;
        if (self)
            self->showFailure(SpaceSettingsTexts::createFailed(error));
        co_return;
    }
    if (!self)
        co_return;
    m_addingNew = false;
    rebuild();
}

// An empty id, as spaceIdAt returns for a row that no longer exists, ends the call before the
// notifier is asked.
QCoro::Task<void> SpaceSettingsPage::deleteSpace(QString id)
{
    QPointer self(this);
    SpaceListNotifier* spaces = m_spaces.get();
    if (spaces == nullptr || id.isEmpty())
        co_return;
    try {
        co_await spaces->deleteSpace(id);
    } catch (...) {
        if (self)
            self->showFailure(SpaceSettingsTexts::deleteFailed(
                platform::Logging::describe(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    // The selected id could be that of the deleted space, so it is dropped before the rows are
    // built again.
    m_selectedId.reset();
    rebuild();
}

// The move is worked out from the order before the first suspension, so it belongs to the list the
// user saw when dropping. No move means nothing to send.
QCoro::Task<void> SpaceSettingsPage::reorder(int oldIndex, int dropIndex)
{
    const std::optional<SpaceOrderMove> move =
        SpaceOrderMove::fromDrag(orderedIds(), oldIndex, dropIndex);
    SpaceListNotifier* spaces = m_spaces.get();
    if (!move || spaces == nullptr)
        co_return;
    QPointer self(this);
    try {
        // Success needs no step here: no input mode has to end, and the rows are rebuilt when the
        // notifier signals a change.
        co_await move->apply(*spaces);
    } catch (...) {
        if (self)
            self->showFailure(SpaceSettingsTexts::orderFailed(
                platform::Logging::describe(std::current_exception())));
    }
}

} // namespace mirt::spaces
