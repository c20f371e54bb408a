/*
 * Puts a toolbar over the bottom edge of the window and takes it away again. A change of the
 * controller's edit session, of the application's focus or of the enabled flag leads to evaluate,
 * which drops the current bar and builds a new one if the session's field has focus. The bar is a
 * child of the window rather than of this widget, so it has to be removed explicitly, and an event
 * filter on the window keeps it in place on resize. When not in use, neither signal is connected
 * and evaluate returns at once.
 */
#include "properties/json_form_keyboard_accessory.h"

#include "properties/json_editor_theme.h"
#include "properties/json_form_keyboard_toolbar.h"
#include "properties/json_tree_controller.h"
#include "ui_kit/app_style.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace mirt::properties {

JsonFormKeyboardAccessory::JsonFormKeyboardAccessory(JsonTreeController* controller, bool enabled, QWidget* child,
                                                     std::function<void()> onScrollFocusedFieldIntoView,
                                                     QWidget* parent, bool inUse)
    : QWidget(parent), m_enabled(enabled), m_inUse(inUse), m_onScroll(std::move(onScrollFocusedFieldIntoView))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child != nullptr) {
        // The layout makes this widget the child's parent, and so its owner.
        layout->addWidget(child);
    }
    if (m_inUse) {
        // Focus can move without any change of the session, so the session's signal alone would
        // leave the bar out of date.
        connect(qApp, &QApplication::focusChanged, this, [this] { evaluate(); });
    }
    setController(controller);
}

JsonFormKeyboardAccessory::~JsonFormKeyboardAccessory()
{
    disconnect(m_sessionConnection);
    // The window owns the bar, so it would otherwise outlive this widget.
    removeOverlay();
}

void JsonFormKeyboardAccessory::setController(JsonTreeController* controller)
{
    // The same pointer is not enough to skip the work: without a live connection, as in the
    // constructor's call, the set-up below still has to run.
    if (controller == m_controller && m_sessionConnection) {
        return;
    }
    // The old connection and bar go before the controller is switched, so no button is left
    // showing that runs an action of the previous session.
    disconnect(m_sessionConnection);
    removeOverlay();
    watchFocusNode(nullptr);
    m_controller = controller;
    if (m_inUse && controller != nullptr) {
        m_sessionConnection = connect(&controller->editSession(), &platform::NotifierBase::changed, this,
                                      &JsonFormKeyboardAccessory::onSessionChanged);
        // The signal tells of later changes only; a session already open is picked up here.
        onSessionChanged();
    }
}

void JsonFormKeyboardAccessory::setEnabledForEditing(bool enabled)
{
    m_enabled = enabled;
    evaluate();
}

void JsonFormKeyboardAccessory::onSessionChanged()
{
    const auto& session = m_controller ? m_controller->editSession().state() : std::nullopt;
    watchFocusNode(session ? session->focusNode.data() : nullptr);
    evaluate();
}

void JsonFormKeyboardAccessory::watchFocusNode(QWidget* node)
{
    m_focusNode = node;
}

void JsonFormKeyboardAccessory::evaluate()
{
    if (!m_inUse) {
        return;
    }
    const auto& session = m_controller ? m_controller->editSession().state() : std::nullopt;
    const bool visible = m_enabled && session && session->focusNode && session->focusNode->hasFocus();
    if (!visible) {
        removeOverlay();
        return;
    }
    // A visible bar is rebuilt too, because its buttons hold copies of the session's actions. This
    // has to come before m_window is reassigned, since removeOverlay takes the event filter off
    // the window stored there.
    removeOverlay();
    m_window = window();
    auto* bar = new QWidget(m_window);
    bar->setObjectName(QStringLiteral("json_keyboard_toolbar_bar"));
    const JsonEditorTheme theme(this);
    const QColor fill = theme.scheme().surfaceContainerLowest.isValid() ? theme.scheme().surfaceContainerLowest
                                                                        : theme.scheme().surface;
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and the border on the bar itself, off the widgets
    // inside it.
    bar->setStyleSheet(QStringLiteral("#json_keyboard_toolbar_bar { background: %1; border-top: 1px solid %2; }")
                           .arg(ui_kit::AppStyle::cssColor(fill),
                                ui_kit::AppStyle::cssColor(theme.scheme().outlineVariant, 0.28)));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new JsonFormKeyboardToolbar(*session, bar));
    m_overlay = bar;
    m_window->installEventFilter(this);
    placeOverlay();
    // A child added to a window that is already visible stays hidden until shown; raising it puts
    // it above the window's other children.
    bar->show();
    bar->raise();
    if (m_onScroll) {
        m_onScroll();
    }
}

void JsonFormKeyboardAccessory::placeOverlay()
{
    if (m_overlay && m_window) {
        // In window coordinates: a window 600 high puts the bar at y 552, with its 48 pixels
        // ending at the bottom edge.
        m_overlay->setGeometry(0, m_window->height() - kBarHeight, m_window->width(), kBarHeight);
    }
}

void JsonFormKeyboardAccessory::removeOverlay()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    if (m_overlay) {
        m_overlay->hide();
        // Deleted later because the call may come from a click on one of the bar's own buttons;
        // hiding it first makes it vanish at once.
        m_overlay->deleteLater();
    }
    m_overlay = nullptr;
}

bool JsonFormKeyboardAccessory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_overlay) {
        placeOverlay();
        if (m_onScroll) {
            m_onScroll();
        }
    }
    // The filter only observes, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::properties
