#pragma once

#include "editor_engine/view/code_selection_overlay_controller.h"
#include "editor_engine/view/code_toolbar_anchors.h"

#include <QRectF>
#include <functional>
#include <optional>

namespace mirt::engine {

// The variant for mouse, touchpad and pen: no handles; the toolbar operations call the
// editor's toolbar callbacks, which stay empty while no toolbar is configured.
class CodeDesktopSelectionOverlayController final : public CodeSelectionOverlayController {
public:
    using ToolbarShow =
        std::function<void(const CodeToolbarAnchors&, const std::optional<QRectF>&)>;

    CodeDesktopSelectionOverlayController(ToolbarShow show, std::function<void()> hide)
        : m_show(std::move(show)), m_hide(std::move(hide))
    {}

    void showHandle() override {}
    void hideHandle() override {}
    void showToolbar(QPointF position) override
    {
        if (m_show)
            m_show({position, std::nullopt}, std::nullopt);
    }
    void hideToolbar() override
    {
        if (m_hide)
            m_hide();
    }
    void dispose() override {}

private:
    ToolbarShow m_show;
    std::function<void()> m_hide;
};

} // namespace mirt::engine
