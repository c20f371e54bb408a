#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

class FilterStateNotifier;
class TagTreeController;
class TagTreeRow;

// The sidebar's tag tree: a ring while the first level loads, "No tags" when there is none,
// else the loaded levels as indented rows. The first tree shown starts the top level's load.
// A tap on a tag toggles the tag filter, closes the drawer and runs onNavigate; a tap on an
// arrow loads the tag's level (once) and expands or collapses it.
class TagTreeWidget final : public QWidget {
    Q_OBJECT
public:
    TagTreeWidget(platform::ProviderContainer& container, std::function<void()> onNavigate,
                  QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    [[nodiscard]] QList<TagTreeRow*> rows() const;
    [[nodiscard]] bool isShowingLoading() const;
    [[nodiscard]] bool isShowingEmpty() const;

private:
    void rebuild();
    void addRows(const QString& parentId, int depth);
    void onTagTapped(const QString& fullPath);
    void onExpandTapped(const QString& id);

    TagTreeController& m_controller;
    FilterStateNotifier& m_filter;
    QPointer<platform::ProviderContainer> m_container;
    std::function<void()> m_onNavigate;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<TagTreeRow*> m_rows;
};

} // namespace mirt::spaces
