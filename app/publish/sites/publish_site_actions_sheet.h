#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::publish {

enum class PublishSiteListAction;

// The narrow layout's bottom sheet of a site's actions: a drag handle, the site's title with a
// close button, then "Edit" and "Delete" (the latter in the error colour). A row acts on
// release only and shows its pressed tint from the press on; Up and Down highlight a row,
// Enter takes it and Escape closes the sheet.
class PublishSiteActionsSheet final : public QWidget {
    Q_OBJECT
public:
    PublishSiteActionsSheet(const QString& siteTitle, QWidget* parent = nullptr);

signals:
    // None chosen: the close button.
    void chosen(int action);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> m_rows;
    std::optional<int> m_highlighted;
};

} // namespace mirt::publish
