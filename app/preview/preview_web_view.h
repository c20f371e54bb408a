#pragma once

#include <QWebEngineView>

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::preview {

class PreviewWebPage;

// The web view of the preview pages: a PreviewWebPage in the preview profile, no zoom, no
// horizontal scroll bar, scrolling switched off as asked (the screenshot's off-screen view
// scrolls neither way; the preview surfaces scroll vertically).
class PreviewWebView final : public QWebEngineView {
    Q_OBJECT
public:
    struct Options {
        bool disableHorizontalScroll = false;
        bool disableVerticalScroll = false;
    };

    PreviewWebView(Options options, platform::AddressOpener* opener, QWidget* parent = nullptr);

    [[nodiscard]] PreviewWebPage* previewPage() const { return m_page; }
    [[nodiscard]] const Options& options() const { return m_options; }

    // The style the page is given for the options (public for tests).
    [[nodiscard]] static QString scrollStyleSheet(const Options& options);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Options m_options;
    PreviewWebPage* m_page;
};

} // namespace mirt::preview
