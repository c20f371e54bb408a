#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace mirt::ui_kit {

// The title and address in a web view's top bar: the page title above the address without its
// scheme, or the address alone in the title's larger style when the page has no title.
class WebViewChromeTitleArea final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleAddressGap = 4;

    WebViewChromeTitleArea(const QString& title, const QString& url, QWidget* parent = nullptr);

    // The trimmed text without a leading "https://" or, failing that, "http://".
    [[nodiscard]] static QString withoutScheme(const QString& url);
    // One line of left-to-right text, cut with an ellipsis at its end, even inside a
    // right-to-left layout.
    [[nodiscard]] static QLabel* startEllipsisText(const QString& text, const QFont& font,
                                                   const QColor& color);

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* addressLabel() const { return m_address; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_address = nullptr;
};

} // namespace mirt::ui_kit
