#pragma once

#include "publish/logs/publish_log_viewer.h"

#include <QPointer>
#include <QWidget>

namespace mirt::platform {
class FileDialogs;
}

namespace mirt::publish {

// The viewer's one page: the title, the header actions and the log editor filling the body.
class PublishLogViewerPage final : public QWidget {
    Q_OBJECT
public:
    PublishLogViewerPage(PublishLogViewerRouteArgs args, PublishLogEditor::Services services,
                         platform::FileDialogs* fileDialogs, QWidget* parent = nullptr);

    [[nodiscard]] PublishLogEditor* editor() const { return m_editor; }
    [[nodiscard]] QSize sizeHint() const override;
    // A log fills the largest box the modal allows, however few its lines.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    void closeModal();

    PublishLogViewerRouteArgs m_args;
    QPointer<PublishLogEditor> m_editor;
};

} // namespace mirt::publish
