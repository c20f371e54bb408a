#pragma once
// One event of a deploy run. Each variant is its own value type; DeployEvent holds exactly one.
// A run reports started, the export events (only when it exports), preparing, preparingDone,
// uploading…, deploying, and ends with done, error or exportFailed; retrying may come between
// any two once the platform is being talked to.

#include <QDebug>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace vesko::wire {
class Reader;
class Writer;
} // namespace vesko::wire

namespace mirt::core_bridge {

struct DeployEventStarted {
    QString logId;
    bool operator==(const DeployEventStarted&) const = default;
};
struct DeployEventExportStarted {
    QString logPath;
    bool operator==(const DeployEventExportStarted&) const = default;
};
struct DeployEventExporting {
    uint64_t downloaded = 0;
    uint64_t pending = 0;
    uint64_t discovered = 0;
    uint64_t failedCount = 0;
    bool operator==(const DeployEventExporting&) const = default;
};
struct DeployEventExportDone {
    uint64_t pages = 0;
    uint64_t durationMs = 0;
    QString logPath;
    bool operator==(const DeployEventExportDone&) const = default;
};
struct DeployEventExportFailed {
    QString message;
    QString logPath;
    uint64_t failedCount = 0;
    bool operator==(const DeployEventExportFailed&) const = default;
};
struct DeployEventPreparing {
    bool operator==(const DeployEventPreparing&) const = default;
};
struct DeployEventPreparingDone {
    uint64_t totalBytes = 0;
    bool operator==(const DeployEventPreparingDone&) const = default;
};
struct DeployEventUploading {
    uint64_t bytesSent = 0;
    uint64_t totalBytes = 0;
    uint32_t percent = 0;
    bool operator==(const DeployEventUploading&) const = default;
};
struct DeployEventDeploying {
    bool operator==(const DeployEventDeploying&) const = default;
};
struct DeployEventDone {
    QString deployUrl;
    uint64_t durationMs = 0;
    bool operator==(const DeployEventDone&) const = default;
};
struct DeployEventError {
    QString message;
    bool operator==(const DeployEventError&) const = default;
};
// Why a platform request is tried again; `answered` ends the notice (an attempt got through).
enum class DeployRetryReason : uint32_t { answered = 0, noAnswer = 1, unreachable = 2, failed = 3 };
// A platform request failed and attempt `attempt` of `attempts` is about to go, or (answered)
// that attempt got through. `detail`: the failure in words ("HTTP 503"), or empty.
struct DeployEventRetrying {
    uint32_t attempt = 0;
    uint32_t attempts = 0;
    DeployRetryReason reason = DeployRetryReason::answered;
    QString detail;
    bool operator==(const DeployEventRetrying&) const = default;
};

class DeployEvent final {
public:
    // In tag order: the variant's index is its wire tag.
    using Variant = std::variant<DeployEventStarted, DeployEventExportStarted, DeployEventExporting,
                                 DeployEventExportDone, DeployEventExportFailed,
                                 DeployEventPreparing, DeployEventPreparingDone,
                                 DeployEventUploading, DeployEventDeploying, DeployEventDone,
                                 DeployEventError, DeployEventRetrying>;

    DeployEvent() = default;
    template <class V>
        requires std::is_constructible_v<Variant, V&&>
    DeployEvent(V&& value) : m_value(std::forward<V>(value)) // NOLINT: implicit by design
    {
    }

    // An int32 tag 0…11 and the variant's fields; any other tag is a WireFormatError.
    [[nodiscard]] static DeployEvent read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;

    [[nodiscard]] const Variant& value() const noexcept { return m_value; }
    [[nodiscard]] int32_t tag() const noexcept { return static_cast<int32_t>(m_value.index()); }
    // done, error and exportFailed end a run.
    [[nodiscard]] bool isEnd() const noexcept
    {
        return std::holds_alternative<DeployEventDone>(m_value) ||
               std::holds_alternative<DeployEventError>(m_value) ||
               std::holds_alternative<DeployEventExportFailed>(m_value);
    }

    // Calls the handler of the variant held (handlers in the variants' alphabetical order),
    // with its fields in wire order.
    template <class Deploying, class Done, class Error, class ExportDone, class ExportFailed,
              class ExportStarted, class Exporting, class Preparing, class PreparingDone,
              class Retrying, class Started, class Uploading>
    decltype(auto) when(Deploying&& deploying, Done&& done, Error&& error, ExportDone&& exportDone,
                        ExportFailed&& exportFailed, ExportStarted&& exportStarted,
                        Exporting&& exporting, Preparing&& preparing,
                        PreparingDone&& preparingDone, Retrying&& retrying, Started&& started,
                        Uploading&& uploading) const
    {
        switch (m_value.index()) {
        case 0:
            return started(std::get<0>(m_value).logId);
        case 1:
            return exportStarted(std::get<1>(m_value).logPath);
        case 2: {
            const auto& e = std::get<2>(m_value);
            return exporting(e.downloaded, e.pending, e.discovered, e.failedCount);
        }
        case 3: {
            const auto& e = std::get<3>(m_value);
            return exportDone(e.pages, e.durationMs, e.logPath);
        }
        case 4: {
            const auto& e = std::get<4>(m_value);
            return exportFailed(e.message, e.logPath, e.failedCount);
        }
        case 5:
            return preparing();
        case 6:
            return preparingDone(std::get<6>(m_value).totalBytes);
        case 7: {
            const auto& e = std::get<7>(m_value);
            return uploading(e.bytesSent, e.totalBytes, e.percent);
        }
        case 8:
            return deploying();
        case 9: {
            const auto& e = std::get<9>(m_value);
            return done(e.deployUrl, e.durationMs);
        }
        case 10:
            return error(std::get<10>(m_value).message);
        default:
            return retrying(std::get<11>(m_value));
        }
    }

    // "DeployEvent.started(logId: …)", "DeployEvent.preparing()" and so on.
    [[nodiscard]] QString toString() const;
    // Combines the variant with its fields; equal events hash equally.
    [[nodiscard]] size_t hash() const;

    bool operator==(const DeployEvent&) const = default;

private:
    Variant m_value;
};

QDebug operator<<(QDebug debug, const DeployEvent& event);

} // namespace mirt::core_bridge
