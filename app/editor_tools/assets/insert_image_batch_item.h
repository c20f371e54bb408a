/*
 * Holds the asset reference of a stored picture and converts it to a Markdown paragraph, to JSON
 * and back, and to a readable string.
 */
#pragma once
// One picture of a gallery insert: its asset reference.

#include <QJsonObject>
#include <QString>

namespace mirt::editor_tools {

struct InsertImageBatchItem {
    QString veskoAssetUrl;

    [[nodiscard]] QString toMarkdownParagraph() const
    {
        // The description is left empty: a reference "a" becomes "![](a)".
        return QStringLiteral("![](") + veskoAssetUrl + QLatin1Char(')');
    }
    [[nodiscard]] QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("veskoAssetUrl"), veskoAssetUrl}};
    }
    [[nodiscard]] static InsertImageBatchItem fromJson(const QJsonObject& json)
    {
        // A missing key or a value that is not a string gives an empty reference, not an error.
        return {json.value(QStringLiteral("veskoAssetUrl")).toString()};
    }
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("InsertImageBatchItem(veskoAssetUrl: ") + veskoAssetUrl +
               QLatin1Char(')');
    }
    friend bool operator==(const InsertImageBatchItem&, const InsertImageBatchItem&) = default;
};

} // namespace mirt::editor_tools
