#pragma once
// The records of the publish site, preview and export operations, as they cross the wire.
// Equality is field by field; the list of PublishSiteListOut compares by identity
// (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace mirt::core_bridge {

// A site as the site form submits it.
struct PublishSitePayload {
    QString title;
    QString spaceId;
    QString theme;
    // Absent when no root tag is chosen; "" passes unchanged.
    std::optional<QString> contentTagRoot;
    // Compact JSON text, "{}" when empty; the core refuses anything but an object.
    QString configJson = QStringLiteral("{}");

    [[nodiscard]] static PublishSitePayload read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PublishSitePayload&) const = default;
};

// One site as listed. extraNumber1 and extraNumber2 are when the site was created and last
// saved (ms since the epoch); the application does not read them.
struct PublishSiteListItem {
    int32_t id = 0;
    QString title;
    QString spaceId;
    QString theme;
    std::optional<QString> contentTagRoot;
    int64_t extraNumber1 = 0;
    int64_t extraNumber2 = 0;

    [[nodiscard]] static PublishSiteListItem read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PublishSiteListItem&) const = default;
};

// One site for editing.
struct PublishSiteDetail {
    int32_t id = 0;
    QString title;
    QString spaceId;
    QString theme;
    std::optional<QString> contentTagRoot;
    QString configJson;

    [[nodiscard]] static PublishSiteDetail read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PublishSiteDetail&) const = default;
};

struct PublishSiteListOut {
    CoreList<PublishSiteListItem> items;

    [[nodiscard]] static PublishSiteListOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PublishSiteListOut&) const = default;
};

// The outcome of a finished export. extraCount is the number of pages that failed and
// extraNumber the bytes written; the application does not read them.
struct PublishExportReport {
    uint32_t pages = 0;
    uint32_t extraCount = 0;
    QString output;
    uint64_t extraNumber = 0;

    [[nodiscard]] static PublishExportReport read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PublishExportReport&) const = default;
    // "PublishExportReport(pages: …, extraCount: …, output: …, extraNumber: …)"
    [[nodiscard]] QString toString() const;
};

QDebug operator<<(QDebug debug, const PublishSiteListItem& item);

} // namespace mirt::core_bridge
