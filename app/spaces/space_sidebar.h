#pragma once

#include "platform/watch_handle.h"
#include "spaces/filter_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class DesktopSidebarListItem;
}

namespace mirt::spaces {

class FilterStateNotifier;
class SidebarSectionHeader;
class SpaceListNotifier;
class SpaceSidebarHeader;
class TagTreeController;
class TagTreeWidget;

// The navigation column: the product header with the settings button, All Notes, Inbox and
// Trash with their counts, the user's spaces with theirs, and the tag tree of the current view.
// Every row changes the note filter and then runs `onNavigate` (the host closes its drawer or
// shows notes); the settings, space settings, refresh and new-space buttons do not. It holds no
// state of its own and keeps the space list alive while it exists.
class SpaceSidebar final : public QWidget {
    Q_OBJECT
public:
    // What the space section shows.
    enum class SpaceSection { loading, error, empty, list };

    SpaceSidebar(platform::ProviderContainer& container, std::function<void()> onNavigate,
                 QWidget* parent = nullptr);
    ~SpaceSidebar() override;

    [[nodiscard]] SpaceSidebarHeader* header() const { return m_header; }
    [[nodiscard]] ui_kit::DesktopSidebarListItem* systemRow(FilterType type) const;
    [[nodiscard]] QList<ui_kit::DesktopSidebarListItem*> spaceRows() const { return m_spaceRows; }
    [[nodiscard]] SpaceSection spaceSection() const { return m_spaceSectionKind; }
    [[nodiscard]] QWidget* spaceSectionWidget() const { return m_spaceSection; }
    [[nodiscard]] SidebarSectionHeader* spaceHeader() const { return m_spaceHeader; }
    [[nodiscard]] QToolButton* spaceSettingsButton() const { return m_spaceSettingsButton; }
    [[nodiscard]] SidebarSectionHeader* tagHeader() const { return m_tagHeader; }
    [[nodiscard]] QToolButton* cancelTagButton() const { return m_cancelTag; }
    [[nodiscard]] QToolButton* refreshTagsButton() const { return m_refreshTags; }
    [[nodiscard]] TagTreeWidget* tagTree() const { return m_tagTree; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildAll();
    void rebuildSystemRows();
    void rebuildSpaceSection();
    void updateTagHeader();
    void updateSpaceSectionLimit();
    void buildSpaceList();
    void buildSpaceError(const QString& error);
    void addSpaceHeader();
    void buildEmptySpaces();
    [[nodiscard]] QToolButton* compactButton(int icon, const QString& tooltip);
    void closeDrawerAndNavigate(bool navigate);

    QPointer<platform::ProviderContainer> m_container;
    platform::WatchHandle<SpaceListNotifier> m_spaces;
    FilterStateNotifier& m_filter;
    TagTreeController& m_tags;
    std::function<void()> m_onNavigate;

    QVBoxLayout* m_column = nullptr;
    SpaceSidebarHeader* m_header = nullptr;
    QWidget* m_systemBox = nullptr;
    QList<ui_kit::DesktopSidebarListItem*> m_systemRows;
    QWidget* m_spaceSection = nullptr;
    SpaceSection m_spaceSectionKind = SpaceSection::loading;
    SidebarSectionHeader* m_spaceHeader = nullptr;
    QToolButton* m_spaceSettingsButton = nullptr;
    QList<ui_kit::DesktopSidebarListItem*> m_spaceRows;
    SidebarSectionHeader* m_tagHeader = nullptr;
    QToolButton* m_cancelTag = nullptr;
    QToolButton* m_refreshTags = nullptr;
    TagTreeWidget* m_tagTree = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QList<QWidget*> m_dividers;
};

} // namespace mirt::spaces
