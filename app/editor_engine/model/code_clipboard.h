#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace mirt::engine {

// The plain-text clipboard the controller's copy, cut and paste use. The view supplies the
// system clipboard; a read may answer later (or never, when the clipboard holds no text).
class CodeClipboard {
public:
    virtual ~CodeClipboard() = default;

    virtual void writeText(const QString& text) = 0;
    virtual void readText(std::function<void(std::optional<QString>)> onRead) = 0;
};

} // namespace mirt::engine
