#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::preview {

class NoteOutlineList;
class PreviewOutlineNotifier;

// The preview's outline, shown in the preview screen's right drawer: the headings the page
// reported, the one at the reading position marked and kept in the middle of the list. A tap
// scrolls the page there (through onItemTap) and then closes the drawer.
class NotePreviewOutline final : public QWidget {
    Q_OBJECT
public:
    NotePreviewOutline(PreviewOutlineNotifier& outline, std::function<void(int)> onItemTap,
                       std::function<void()> onCloseRequested, QWidget* parent = nullptr);

    [[nodiscard]] NoteOutlineList* list() const { return m_list; }

private:
    void rebuild();
    void keepActiveInView();

    QPointer<PreviewOutlineNotifier> m_outline;
    NoteOutlineList* m_list;
    std::function<void(int)> m_onItemTap;
    std::function<void()> m_onCloseRequested;
    std::optional<int> m_lastScrolledIndex;
};

} // namespace mirt::preview
