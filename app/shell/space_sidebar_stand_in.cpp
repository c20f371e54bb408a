/*
 * Shows a column of buttons that set the note filter or open the settings, and rebuilds it whole
 * whenever the space list, the filter or the locale changes. A click changes the filter through
 * its notifier, whose change signal leads back to rebuild(), which draws the new selection. The
 * rows keep no state of their own: rebuild() reads everything again from the container, which must
 * outlive this widget.
 */
#include "shell/space_sidebar_stand_in.h"

#include "commands/app_command_palette_bus.h"
#include "platform/provider_container.h"
#include "shell/app_localizations.h"
#include "shell/locale_notifier.h"
#include "shell/scaled_font.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_list_notifier.h"
#include "ui_kit/app_theme_notifier.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::shell {

SpaceSidebarStandIn::SpaceSidebarStandIn(platform::ProviderContainer& container,
                                         std::function<void()> onNavigate, QWidget* parent)
    : QWidget(parent), m_container(container), m_onNavigate(std::move(onNavigate)),
      m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("SpaceSidebarStandIn"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 12);
    column->setSpacing(2);
    // The rows have a layout of their own, so rebuild() can empty it without removing the stretch
    // below, which keeps them at the top.
    column->addLayout(m_rows);
    column->addStretch(1);
    connect(&container.read(spaces::spaceListNotifierProvider), &platform::NotifierBase::changed,
            this, &SpaceSidebarStandIn::rebuild);
    connect(&container.read(spaces::filterStateProvider), &platform::NotifierBase::changed, this,
            &SpaceSidebarStandIn::rebuild);
    connect(&container.read(localeProvider), &platform::NotifierBase::changed, this,
            &SpaceSidebarStandIn::rebuild);
    rebuild();
}

void SpaceSidebarStandIn::rebuild()
{
    // A row may be the sender of the change that rebuilds them: delete later.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding them the old rows would stay
            // visible among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete the widget
        // it holds.
        delete item;
    }
    const AppLocalizations* texts = AppLocalizations::of(this);
    // Without localizations for this widget the labels are English.
    const bool chinese = texts != nullptr && texts->isChinese();
    const auto scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    // A copy, so all rows of one rebuild are compared with the same filter.
    const spaces::FilterState filter = m_container.read(spaces::filterStateProvider).state();

    auto* heading = new QLabel(QStringLiteral("Mirt Note"), this);
    QFont headingFont = scaledFont(heading->font(), 1.15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setContentsMargins(8, 0, 0, 10);
    m_rows->addWidget(heading);

    // Captures locals by reference, which holds only because it is called within rebuild(). The
    // click handler outlives this call and so owns its action and captures nothing else but this.
    const auto addRow = [&](const QString& label, bool selected, std::function<void()> action) {
        auto* row = new QPushButton(label, this);
        row->setObjectName(QStringLiteral("SidebarStandInRow"));
        row->setFlat(true);
        // Needed for the checked style below, which marks the selected row.
        row->setCheckable(true);
        row->setChecked(selected);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; "
                                          "border: none; border-radius: 8px; color: %1; }"
                                          "QPushButton:hover { background: %2; }"
                                          "QPushButton:checked { background: %3; color: %4; }")
                               .arg(scheme.onSurfaceVariant.name(),
                                    scheme.surfaceContainerHigh.name(),
                                    scheme.secondaryContainer.name(),
                                    scheme.onSecondaryContainer.name()));
        // The action comes first, so the filter is already set when onNavigate runs. Setting it
        // may rebuild the rows in the middle of this click; the button is then only queued for
        // deletion, and the handler can still finish.
        connect(row, &QPushButton::clicked, this, [this, action = std::move(action)] {
            action();
            if (m_onNavigate)
                m_onNavigate();
        });
        m_rows->addWidget(row);
    };
    const auto filterRow = [&](const QString& label, std::optional<QString> spaceId,
                               spaces::FilterType type) {
        // For all notes, inbox and trash the type alone decides. Spaces share one type, so their
        // id must match too: with a filter on space "a", row "a" is checked and row "b" is not,
        // though both have the type space.
        addRow(label, filter.type() == type && (type != spaces::FilterType::space ||
                                                filter.spaceId == spaceId),
               [this, spaceId] {
                   // Only the id is passed on: none for all notes, "inbox", "trash" or a space's
                   // own id. The type given to filterRow serves the comparison above and is not
                   // sent.
                   m_container.read(spaces::filterStateProvider).setSpaceFilter(spaceId);
               });
    };
    filterRow(chinese ? QStringLiteral("全部笔记") : QStringLiteral("All Notes"), std::nullopt,
              spaces::FilterType::all);
    filterRow(chinese ? QStringLiteral("收件箱") : QStringLiteral("Inbox"), QStringLiteral("inbox"),
              spaces::FilterType::inbox);
    const auto& spaceList = m_container.read(spaces::spaceListNotifierProvider).state();
    // With no loaded list there are no space rows, but the fixed rows still appear; a later change
    // of the list rebuilds them all.
    if (const auto* loaded = spaceList.valueOrNull()) {
        for (const auto& item : loaded->spaces)
            filterRow(item.space.name, item.space.id, spaces::FilterType::space);
    }
    filterRow(chinese ? QStringLiteral("回收站") : QStringLiteral("Trash"), QStringLiteral("trash"),
              spaces::FilterType::trash);
    // Opened by a command instead of a filter, so this row is created unselected whatever the
    // filter is.
    addRow(chinese ? QStringLiteral("设置") : QStringLiteral("Settings"), false, [this] {
        commands::AppCommandPaletteBus::dispatch(m_container, QStringLiteral("app.cmd.open_settings"));
    });
}

} // namespace mirt::shell
