#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;

namespace mirt::notes {

// Sees every key press of the application before its receiver does, for as long as it lives;
// `handler` answers whether it took the key.
class NoteListGlobalKeyFilter final : public QObject {
    Q_OBJECT
public:
    NoteListGlobalKeyFilter(std::function<bool(QObject* receiver, const QKeyEvent& event)> handler,
                            QObject* parent);
    ~NoteListGlobalKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QObject*, const QKeyEvent&)> m_handler;
};

} // namespace mirt::notes
