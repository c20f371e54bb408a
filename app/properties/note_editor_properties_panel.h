#pragma once

#include "properties/note_editor_properties_services.h"

#include <QIcon>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace mirt::properties {

class NoteEditorProperties;

// Beside the editor: the Properties tab (space, tags, front matter, times, character count)
// and the Outline tab. The last tab is remembered for the next panel and across restarts.
// The note editor screen places it in its properties area, drawer or sheet.
class NoteEditorPropertiesPanel final : public QWidget {
    Q_OBJECT
public:
    // Its object name, by which the wide window finds the panel in its keyboard path.
    static inline const QString kObjectName = QStringLiteral("note_editor_properties_panel");
    static inline const QString kLastTabPreferenceKey = QStringLiteral("note_editor_properties_panel_last_tab_index");
    static constexpr int kPropertiesTab = 0;
    static constexpr int kOutlineTab = 1;
    static constexpr int kTabCount = 2;
    // What the tabs show at the panel's width.
    enum class TabLook { iconAndLabel, label, icon };

    NoteEditorPropertiesPanel(NoteEditorPropertiesServices services, std::function<void()> onHeadingChosen = {},
                              QWidget* parent = nullptr);
    ~NoteEditorPropertiesPanel() override;

    [[nodiscard]] QTabBar* tabBar() const { return m_tabs; }
    [[nodiscard]] int currentTab() const;
    void setCurrentTab(int index);
    [[nodiscard]] TabLook tabLook() const { return m_tabLook; }
    [[nodiscard]] bool showsTabLabels() const { return m_tabLook != TabLook::icon; }
    [[nodiscard]] NoteEditorProperties* properties() const { return m_properties; }
    [[nodiscard]] QScrollArea* propertiesScroll() const { return m_scroll; }
    [[nodiscard]] QWidget* outline() const { return m_outline; }

    [[nodiscard]] static std::optional<int> cachedLastTabIndex();
    // Forgets the remembered tab, as at process start.
    static void resetCachedLastTabIndex();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void readLastTab();
    void onTabChanged(int index);
    void updateTabLabels();

    NoteEditorPropertiesServices m_services;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    NoteEditorProperties* m_properties = nullptr;
    QWidget* m_outline = nullptr;
    std::array<QIcon, kTabCount> m_tabIcons;
    TabLook m_tabLook = TabLook::iconAndLabel;
    bool m_settingFromPreference = false;
};

} // namespace mirt::properties
