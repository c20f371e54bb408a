#pragma once
// One event of a site export: started, progress, then done or failed. Each variant is its own
// value type; ExportEvent holds exactly one of them.

#include "core_bridge/publish_records.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace mirt::core_bridge {

struct ExportEventStarted {
    QString sessionTag;
    QString logPath;
    bool operator==(const ExportEventStarted&) const = default;
};

struct ExportEventProgress {
    uint32_t downloaded = 0;
    uint32_t pending = 0;
    uint32_t discovered = 0;
    uint32_t failedCount = 0;
    bool operator==(const ExportEventProgress&) const = default;
};

struct ExportEventDone {
    PublishExportReport report;
    QString logPath;
    bool operator==(const ExportEventDone&) const = default;
};

struct ExportEventFailed {
    QString message;
    QString logPath;
    uint32_t failedCount = 0;
    bool operator==(const ExportEventFailed&) const = default;
};

class ExportEvent final {
public:
    using Variant =
        std::variant<ExportEventStarted, ExportEventProgress, ExportEventDone, ExportEventFailed>;

    ExportEvent() = default;
    ExportEvent(ExportEventStarted started) : m_value(std::move(started)) {}
    ExportEvent(ExportEventProgress progress) : m_value(std::move(progress)) {}
    ExportEvent(ExportEventDone done) : m_value(std::move(done)) {}
    ExportEvent(ExportEventFailed failed) : m_value(std::move(failed)) {}

    // An int32 tag (0 started, 1 progress, 2 done, 3 failed) and the variant's fields; any
    // other tag is a WireFormatError.
    [[nodiscard]] static ExportEvent read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;

    [[nodiscard]] const Variant& value() const noexcept { return m_value; }
    [[nodiscard]] bool isEnd() const noexcept
    {
        return std::holds_alternative<ExportEventDone>(m_value) ||
               std::holds_alternative<ExportEventFailed>(m_value);
    }

    // Calls the handler of the variant held, with its fields in wire order.
    template <class Done, class Failed, class Progress, class Started>
    decltype(auto) when(Done&& done, Failed&& failed, Progress&& progress,
                        Started&& started) const
    {
        switch (m_value.index()) {
        case 0: {
            const auto& e = std::get<ExportEventStarted>(m_value);
            return started(e.sessionTag, e.logPath);
        }
        case 1: {
            const auto& e = std::get<ExportEventProgress>(m_value);
            return progress(e.downloaded, e.pending, e.discovered, e.failedCount);
        }
        case 2: {
            const auto& e = std::get<ExportEventDone>(m_value);
            return done(e.report, e.logPath);
        }
        default: {
            const auto& e = std::get<ExportEventFailed>(m_value);
            return failed(e.message, e.logPath, e.failedCount);
        }
        }
    }

    // "ExportEvent.started(sessionTag: …, logPath: …)" and so on.
    [[nodiscard]] QString toString() const;
    // Combines the variant with its fields; equal events hash equally.
    [[nodiscard]] size_t hash() const;

    bool operator==(const ExportEvent&) const = default;

private:
    Variant m_value;
};

QDebug operator<<(QDebug debug, const ExportEvent& event);

} // namespace mirt::core_bridge
