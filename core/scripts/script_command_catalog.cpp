/*
 * Reads lists of script commands from two YAML files and picks the title and description for one
 * language. list() reads the system file and then the user file, and each passes through
 * readFile() to parse(), which checks the structure and builds the commands. Problems in the YAML
 * end in failAt(), which puts the file name and, where known, the position before the message. One
 * bad entry throws away the whole result, including commands already read from the other file.
 */
#include "scripts/script_command_catalog.h"

#include <QDir>
#include <QFile>
#include <stdexcept>
#include <vesko/yaml/bounded_yaml.h>
#include <yaml-cpp/yaml.h>

namespace vesko::scripts {

namespace {

// A command file this large is not a list of scripts someone wrote.
constexpr qint64 kMaxCatalogBytes = 4 * 1024 * 1024;

[[noreturn]] void failAt(const QString& fileName, const YAML::Mark& mark, const QString& what)
{
    QString where = fileName;
    if (!mark.is_null())
        where += QStringLiteral(":%1:%2").arg(mark.line + 1).arg(mark.column + 1);
    throw std::runtime_error((where + QStringLiteral(": ") + what).toStdString());
}

QString scalarText(const YAML::Node& node)
{
    return QString::fromStdString(node.as<std::string>());
}

QStringList languageCandidates(const QString& tag)
{
    // "de-AT" gives de-AT, de, zh-CN, zh, en. A tag such as "en" appears twice, which only repeats
    // a lookup.
    QStringList candidates{tag};
    const QString language = tag.section(QLatin1Char('-'), 0, 0);
    if (language != tag)
        candidates << language;
    candidates << QStringLiteral("zh-CN") << QStringLiteral("zh") << QStringLiteral("en");
    return candidates;
}

// A plain text, or a map of language tag to text; the asked tag first, then its language,
// then zh-CN, zh and en, then whatever the map holds first.
std::optional<QString> localized(const YAML::Node& node, const QString& fileName,
                                 const QString& languageTag, const char* field)
{
    if (!node || node.IsNull())
        return std::nullopt;
    if (node.IsScalar())
        return scalarText(node);
    if (!node.IsMap())
        failAt(fileName, node.Mark(),
               QStringLiteral("\"%1\" must be a text or a map of language to text")
                   .arg(QLatin1String(field)));
    for (const QString& candidate : languageCandidates(languageTag)) {
        // The node is const, so asking for a missing language does not add it to the map. A value
        // that is not plain text is passed over like a missing one.
        const YAML::Node value = node[candidate.toStdString()];
        if (value && value.IsScalar())
            return scalarText(value);
    }
    for (const auto& entry : node) {
        if (entry.second.IsScalar())
            return scalarText(entry.second);
    }
    // An empty map, or one without any plain text, counts as no text at all; a title then falls
    // back to the id.
    return std::nullopt;
}

QList<ScriptCommand> readFile(const QString& path, const QString& fileName,
                              const QString& languageTag)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            (fileName + QStringLiteral(": cannot be read: ") + file.errorString()).toStdString());
    // Checked before readAll(), so an oversized file is not loaded into memory.
    if (file.size() > kMaxCatalogBytes)
        throw std::runtime_error((fileName + QStringLiteral(": file too large")).toStdString());
    return ScriptCommandCatalog::parse(file.readAll(), fileName, languageTag);
}

} // namespace

QList<ScriptCommand> ScriptCommandCatalog::parse(const QByteArray& yaml, const QString& fileName,
                                                 const QString& languageTag)
{
    YAML::Node root;
    try {
        root = vesko::yaml::load(yaml.toStdString());
    } catch (const YAML::Exception& error) {
        failAt(fileName, error.mark, QString::fromStdString(error.msg));
    } catch (const vesko::yaml::YamlRefused& refused) {
        // A refusal carries no position, so the message names only the file.
        failAt(fileName, YAML::Mark::null_mark(), QString::fromUtf8(refused.what()));
    }
    // An empty file parses to null and lists nothing, just like a "commands:" key with no value
    // below.
    if (!root || root.IsNull())
        return {};
    if (!root.IsMap())
        failAt(fileName, root.Mark(), QStringLiteral("expected a map with \"commands\""));
    const YAML::Node commands = root["commands"];
    if (!commands || commands.IsNull())
        return {};
    if (!commands.IsSequence())
        failAt(fileName, commands.Mark(), QStringLiteral("\"commands\" must be a list"));

    QList<ScriptCommand> out;
    for (const YAML::Node& item : commands) {
        if (!item.IsMap())
            failAt(fileName, item.Mark(), QStringLiteral("a command must be a map"));
        // failAt() throws a plain std::runtime_error, the base of YAML::Exception, so its messages
        // pass the catch below unchanged. That catch is for errors yaml-cpp raises while values
        // are read.
        try {
            const YAML::Node id = item["id"];
            const YAML::Node script = item["script"];
            if (!id || !id.IsScalar() || scalarText(id).trimmed().isEmpty())
                failAt(fileName, item.Mark(), QStringLiteral("a command needs an \"id\""));
            if (!script || !script.IsScalar())
                failAt(fileName, item.Mark(),
                       QStringLiteral("command \"%1\" needs a \"script\"").arg(scalarText(id)));
            ScriptCommand command;
            // The id loses surrounding blanks, and one made only of blanks was refused above. The
            // script text is kept exactly as written.
            command.id = scalarText(id).trimmed();
            command.title = localized(item["title"], fileName, languageTag, "title")
                                .value_or(command.id);
            command.description =
                localized(item["description"], fileName, languageTag, "description");
            command.script = scalarText(script);
            out << command;
        } catch (const YAML::Exception& error) {
            // Falls back to the start of the command when the error has no position of its own.
            failAt(fileName, error.mark.is_null() ? item.Mark() : error.mark,
                   QString::fromStdString(error.msg));
        }
    }
    return out;
}

QList<ScriptCommand> ScriptCommandCatalog::list(const QString& documentsRoot,
                                                const QString& languageTag)
{
    const QDir root(documentsRoot);
    QList<ScriptCommand> out =
        readFile(root.filePath(kSystemFile), kSystemFile, languageTag);
    // Appended without comparing ids, so a user command with the id of a system one stands in the
    // list beside it.
    out += readFile(root.filePath(kUserFile), kUserFile, languageTag);
    return out;
}

} // namespace vesko::scripts
