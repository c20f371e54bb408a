#pragma once

#include "platform/notifier.h"

#include <QtGlobal>
#include <optional>

namespace mirt::editor {

// When the preview last scrolled the editor (milliseconds since the epoch, on the shared
// clock); the editor keeps quiet for a moment after it so it does not echo that movement.
class PreviewDroveEditorAtNotifier final : public platform::Notifier<std::optional<qint64>> {
    Q_OBJECT
public:
    PreviewDroveEditorAtNotifier() = default;
    void markDroveAt(qint64 msecsSinceEpoch) { setState(msecsSinceEpoch); }
};

} // namespace mirt::editor
