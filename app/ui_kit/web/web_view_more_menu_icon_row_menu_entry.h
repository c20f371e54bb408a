#pragma once

#include <QWidget>

namespace mirt::ui_kit {

class WebViewMoreMenuIconRow;

// The menu entry that carries an icon row: not choosable, the scaled row height high; only its
// buttons act.
class WebViewMoreMenuIconRowMenuEntry final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `row`; sized for the theme of `context`.
    [[nodiscard]] static WebViewMoreMenuIconRowMenuEntry* forContext(const QWidget* context,
                                                                     WebViewMoreMenuIconRow* row);

    [[nodiscard]] WebViewMoreMenuIconRow* row() const { return m_row; }

private:
    WebViewMoreMenuIconRowMenuEntry(WebViewMoreMenuIconRow* row, int height);

    WebViewMoreMenuIconRow* m_row;
};

} // namespace mirt::ui_kit
