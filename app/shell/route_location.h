#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace mirt::shell {

// A location the router goes to: a path of segments and its query parameters.
struct RouteLocation {
    // Decoded segments of the path; "/" has none.
    QList<QString> segments;
    QMap<QString, QString> queryParameters;

    // Parses "/note/abc?x=1". Segments and query values are percent-decoded; empty segments
    // (a trailing or doubled "/") are ignored. None for a text that is not an absolute path.
    [[nodiscard]] static std::optional<RouteLocation> parse(const QString& location);
    // The normal path: "/" and the segments joined with "/", each percent-encoded.
    [[nodiscard]] QString path() const;
    // The path with the query, as it would be parsed again.
    [[nodiscard]] QString toString() const;
};

// A route path with parameters, as "/note/:noteId"; a parameter matches one non-empty
// segment.
class RoutePattern final {
public:
    explicit RoutePattern(const QString& pattern);

    [[nodiscard]] const QString& pattern() const { return m_pattern; }
    [[nodiscard]] int segmentCount() const { return int(m_segments.size()); }

    // The parameters when `location` matches this pattern exactly; none otherwise.
    [[nodiscard]] std::optional<QMap<QString, QString>> match(const RouteLocation& location) const;
    // The path for the given parameters; the parameter values are percent-encoded.
    [[nodiscard]] QString expand(const QMap<QString, QString>& parameters) const;

private:
    QString m_pattern;
    QList<QString> m_segments;
};

} // namespace mirt::shell
