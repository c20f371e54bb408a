#pragma once

#include "platform/watch_handle.h"
#include "spaces/space_name_input.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

class SpaceItemWidget;
class SpaceListNotifier;

// The body of the space settings: the spaces in the core's order, reorderable by their drag
// handles; a first tap selects a row, a second (or Edit) renames it inline; Delete asks first;
// New Space adds an inline field at the end. Failures of the core show as red snack bars on
// the modal and keep the field that failed, so the name can be corrected. Its state starts
// empty every time the settings open.
class SpaceSettingsPage final : public QWidget {
    Q_OBJECT
public:
    enum class Body { loading, error, empty, list };

    explicit SpaceSettingsPage(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~SpaceSettingsPage() override;

    // The header's New Space button, owned by the page and placed by the scaffold.
    [[nodiscard]] QPushButton* newSpaceButton() const { return m_newSpace; }

    [[nodiscard]] Body body() const { return m_bodyKind; }
    [[nodiscard]] bool isBusy() const { return m_editingId.has_value() || m_addingNew; }
    [[nodiscard]] std::optional<QString> selectedId() const { return m_selectedId; }
    [[nodiscard]] std::optional<QString> editingId() const { return m_editingId; }
    [[nodiscard]] bool isAddingNew() const { return m_addingNew; }
    [[nodiscard]] QList<SpaceItemWidget*> items() const;
    // The rename field of the space being renamed, or the new-space field.
    [[nodiscard]] SpaceNameInput* nameInput() const { return m_nameInput; }

    void startNewSpace();
    // A drag of row `oldIndex` dropped at `dropIndex` (positions before the row was lifted).
    void dropRow(int oldIndex, int dropIndex);

private:
    void rebuild();
    void buildList();
    void buildError(const QString& error);
    void centred(QWidget* widget);
    void onRowTapped(int index);
    void onEdit(int index);
    void onDragMoved(QPoint globalPos);
    void onDragFinished(QPoint globalPos);
    [[nodiscard]] int dropIndexAt(QPoint globalPos) const;
    [[nodiscard]] QString spaceIdAt(int index) const;
    [[nodiscard]] QStringList orderedIds() const;
    void showFailure(const QString& text);
    QCoro::Task<void> saveRename(QString id, QString name);
    QCoro::Task<void> saveNew(QString name);
    QCoro::Task<void> deleteSpace(QString id);
    QCoro::Task<void> reorder(int oldIndex, int dropIndex);

    platform::WatchHandle<SpaceListNotifier> m_spaces;
    std::optional<QString> m_editingId;
    bool m_addingNew = false;
    std::optional<QString> m_selectedId;

    QPushButton* m_newSpace = nullptr;
    QVBoxLayout* m_layout = nullptr;
    Body m_bodyKind = Body::loading;
    QWidget* m_list = nullptr;
    QList<QWidget*> m_rows;
    QPointer<SpaceNameInput> m_nameInput;
    QWidget* m_dropIndicator = nullptr;
    int m_dragIndex = -1;
};

} // namespace mirt::spaces
