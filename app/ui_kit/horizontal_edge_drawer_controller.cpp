/*
 * Forwards calls to the scaffold through a guarded pointer, so a handle that outlives it does
 * nothing and reports closed.
 */
#include "ui_kit/horizontal_edge_drawer_controller.h"

#include "ui_kit/horizontal_edge_drawer_scaffold.h"

namespace mirt::ui_kit {

// No call checks the generation: an older handle still drives a living scaffold.
HorizontalEdgeDrawerController::HorizontalEdgeDrawerController(
    HorizontalEdgeDrawerScaffold* scaffold, int generation)
    : m_scaffold(scaffold), m_generation(generation)
{}

void HorizontalEdgeDrawerController::openRight() const
{
    if (m_scaffold)
        m_scaffold->openRight();
}

void HorizontalEdgeDrawerController::closeRight() const
{
    if (m_scaffold)
        m_scaffold->closeRight();
}

void HorizontalEdgeDrawerController::toggleRight() const
{
    if (isRightOpen())
        closeRight();
    else
        openRight();
}

bool HorizontalEdgeDrawerController::isRightOpen() const
{
    return m_scaffold && m_scaffold->isRightOpen();
}

} // namespace mirt::ui_kit
