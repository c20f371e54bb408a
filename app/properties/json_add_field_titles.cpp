/*
 * Chooses the dialog's title by the kind of container that grows: the root, an array, an object
 * inside an array, or any other node. All but the root also get their path as subtitle.
 */
#include "properties/json_add_field_titles.h"

#include "properties/json_tree_controller.h"
#include "properties/json_tree_ops.h"

namespace mirt::properties {

JsonAddFieldTitles JsonAddFieldTitles::resolve(const JsonTreeController& controller,
                                               std::optional<platform::LocalizationKind> localization,
                                               const QString& parentId)
{
    const auto text = [localization](const QString& en, const QString& zh) {
        return platform::localized(localization, en, zh);
    };
    if (parentId == kJsonRootParentId) {
        return {text(QStringLiteral("Add root field"), QStringLiteral("添加根字段")), std::nullopt};
    }
    const JsonNodes& roots = controller.roots();
    std::optional<QString> subtitle;
    // The path is worked out before the node is looked up, so the fallback title can carry it as
    // well.
    if (const auto parts = JsonTreeOps::pathPartsToNode(roots, parentId); parts && !parts->empty()) {
        subtitle = JsonTreeOps::formatJsonPath(*parts);
    }
    const auto found = JsonTreeOps::findNode(roots, parentId);
    if (!found) {
        return {text(QStringLiteral("Add field"), QStringLiteral("添加字段")), subtitle};
    }
    const JsonNode& parent = found->node;
    if (parent.isArray()) {
        return {text(QStringLiteral("Add item to \"%1\"").arg(parent.key), QStringLiteral("向「%1」添加项").arg(parent.key)),
                subtitle};
    }
    // An object in an array has only its index as key, so the title names the array too: key "2"
    // under "items" gives "Add field to items[2]". If the parent is not an array, the quoted key
    // is used below.
    if (parent.isObject() && JsonTreeOps::isArrayIndexKey(parent.key)) {
        if (const auto grandId = JsonTreeOps::findParentId(roots, parentId)) {
            if (const auto grand = JsonTreeOps::findNode(roots, *grandId); grand && grand->node.isArray()) {
                // Going through a number normalises the key, so " 2" is shown as 2.
                const QString index = QString::number(parent.key.trimmed().toLongLong());
                return {text(QStringLiteral("Add field to %1[%2]").arg(grand->node.key, index),
                             QStringLiteral("向 %1[%2] 添加字段").arg(grand->node.key, index)),
                        subtitle};
            }
        }
    }
    return {text(QStringLiteral("Add field to \"%1\"").arg(parent.key), QStringLiteral("向「%1」添加字段").arg(parent.key)),
            subtitle};
}

} // namespace mirt::properties
