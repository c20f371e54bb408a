#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::publish {

// The text buttons "Open link" and "Copy link" under a deployed address, side by side and
// wrapping onto a second line when there is no room.
class DeployUrlLinkActions final : public QWidget {
    Q_OBJECT
public:
    DeployUrlLinkActions(QString url, platform::AddressOpener& opener, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* openButton() const { return m_open; }
    [[nodiscard]] QPushButton* copyButton() const { return m_copy; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void copy();
    // Places the buttons for `width`; answers the height used.
    int place(int width, bool apply) const;

    QString m_url;
    QPushButton* m_open = nullptr;
    QPushButton* m_copy = nullptr;
};

} // namespace mirt::publish
