/*
 * Assembles the viewer's page: it turns the route arguments into editor options, creates the
 * editor and places it with the header actions in a modal scaffold. The callbacks handed out reach
 * the page through a QPointer, so they do nothing to it once it is gone. Closing, whether by the
 * button or by a lost session, goes through closeModal().
 */
#include "publish/logs/publish_log_viewer_page.h"

#include "publish/logs/publish_preview_log_dialog_header.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"

#include <QVBoxLayout>

namespace mirt::publish {

PublishLogViewerPage::PublishLogViewerPage(PublishLogViewerRouteArgs args,
                                           PublishLogEditor::Services services,
                                           platform::FileDialogs* fileDialogs, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("PublishLogViewerPage"));
    QPointer<PublishLogViewerPage> self(this);
    PublishLogEditor::Options options;
    // `args` has been moved from by now, so the body must read m_args.
    options.initialLogPath = m_args.initialLogPath;
    options.trackActiveSession = m_args.trackActiveSession;
    if (m_args.live)
        options.resolveLogPath = m_args.resolveLogPath;
    // The notice comes first and `self` is tested after it, since that callback is outside code
    // and the page may be gone when it returns.
    options.onNoActiveSession = [self, onLost = m_args.onNoActiveSession] {
        if (onLost)
            onLost();
        if (self)
            self->closeModal();
    };
    m_editor = new PublishLogEditor(std::move(options), std::move(services));
    // Looks the editor up on each use instead of handing out a pointer; the result is null once
    // the page or the editor is destroyed.
    const PublishLogEditorKey key = [self]() -> PublishLogEditor* {
        return self ? self->m_editor.data() : nullptr;
    };
    ui_kit::AdaptiveModalScaffoldOptions scaffoldOptions;
    scaffoldOptions.actions = PublishPreviewLogDialogHeader::buildActions(
        this, key, m_args.title, [self] {
            if (self)
                self->closeModal();
        },
        fileDialogs);
    scaffoldOptions.contentPadding = QMarginsF();
    // With scrolling off and the height filled, the editor gets the whole body as its viewport
    // instead of growing inside a scrolling page.
    scaffoldOptions.scrollable = false;
    scaffoldOptions.fillHeight = true;
    scaffoldOptions.showBackButton = false;
    auto* scaffold = new ui_kit::AdaptiveModalScaffold(m_args.title, m_editor, scaffoldOptions, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QSize PublishLogViewerPage::sizeHint() const
{
    return {960, 720};
}

int PublishLogViewerPage::heightForWidth(int) const
{
    // Half the widget limit (16777215 / 2 = 8388607) exceeds any screen, yet leaves layouts room
    // to add margins without passing the limit.
    return QWIDGETSIZE_MAX / 2;
}

void PublishLogViewerPage::closeModal()
{
    // Inside a modal its scope does the closing; a page shown on its own closes as a plain widget.
    if (auto* scope = ui_kit::AdaptiveModalScope::maybeOf(this))
        scope->close();
    else
        close();
}

} // namespace mirt::publish
