#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace mirt::spaces {

// The stand-ins a form shows in place of its space field while the space list is not there,
// and the sidebar's count placeholder. Stateless; every call builds a new widget.
class SpaceListLoadingShared final {
public:
    // The space field while the list loads: folder icon, "Space" and a 24-pixel ring.
    [[nodiscard]] static QWidget* propertiesDirectoryRow(QWidget* parent = nullptr);
    // The space field when the list failed: the error, its text on two lines at most, Retry.
    [[nodiscard]] static QWidget* propertiesDirectoryError(std::function<void()> onRetry,
                                                           const QString& error,
                                                           QWidget* parent = nullptr);
    // A 14-pixel ring with 8 pixels on its left, in place of a system row's count.
    [[nodiscard]] static QWidget* sidebarNoteCountPlaceholder(QWidget* parent = nullptr);
};

} // namespace mirt::spaces
