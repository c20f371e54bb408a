#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <optional>

class QWidget;

namespace mirt::shell {

// The wide window's keyboard path through its panels, in this order as far as each is shown:
// navigation, note list, editor, properties (inline beside the editor), preview.
// - Tab and Shift+Tab walk a panel's stops in their own order and then go on to the next
//   panel's, wrapping at the ends (the layout asks here from its focusNextPrevChild). Widgets
//   that keep Tab for themselves keep it: the editor indents, the front-matter form walks its
//   own fields.
// - Ctrl+Tab and Ctrl+Shift+Tab are Tab and Shift+Tab for every widget, those included: the
//   way out of the editor.
// - F6 and Shift+F6 go to the next or previous panel: to the control that last held the
//   keyboard there, else to its text (the editor) or its first stop.
// Keys pressed outside the layout (a dialog's layer over it) are left alone.
class WidePanelFocus final : public QObject {
    Q_OBJECT
public:
    enum class Panel { navigation, noteList, editor, properties, preview };
    static constexpr int kPanelCount = 5;

    // `layout` holds the four areas; the properties panel is found inside `editor` by its
    // object name. Any area may be null.
    WidePanelFocus(QWidget* layout, QWidget* navigation, QWidget* noteList, QWidget* editor,
                   QWidget* preview);
    ~WidePanelFocus() override;

    // Moves the keyboard to the stop after (or before) the focused one; false when the
    // keyboard is not inside the layout or nothing there takes it.
    bool moveFocus(bool next);
    // Moves the keyboard to the next (or previous) shown panel; false when none takes it.
    bool cyclePanels(bool next);

    // The panels shown now, in order.
    [[nodiscard]] QList<Panel> shownPanels() const;
    // The panel holding `widget`; none outside them.
    [[nodiscard]] std::optional<Panel> panelOf(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QWidget* root(Panel panel) const;
    [[nodiscard]] bool isShown(Panel panel) const;
    // panelOf with the properties panel already found.
    [[nodiscard]] std::optional<Panel> panelIn(const QWidget* widget,
                                               const QWidget* properties) const;
    // The stops of the shown panels, panel by panel, each panel's in its focus-chain order;
    // `keep` is listed in its place even when it is no stop.
    [[nodiscard]] QList<QWidget*> orderedWidgets(const QWidget* keep) const;
    [[nodiscard]] QWidget* entryOf(Panel panel) const;
    void remember(QWidget* now);

    QPointer<QWidget> m_layout;
    std::array<QPointer<QWidget>, 4> m_areas;
    std::array<QPointer<QWidget>, kPanelCount> m_lastFocus;
};

} // namespace mirt::shell
