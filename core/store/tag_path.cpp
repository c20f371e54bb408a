#include "store/tag_path.h"

#include "store/store_error.h"

#include <QString>
#include <unordered_set>

namespace vesko::store {

namespace {

constexpr std::size_t kMaxTagBytes = 1000;
constexpr std::size_t kMaxTagsPerNote = 200;

void checkTag(const std::string& tag)
{
    const auto refuse = [&](const char* why) {
        throw StoreError("invalid tag \"" + tag + "\": " + why);
    };
    if (tag.empty()) {
        throw StoreError("invalid tag: a tag cannot be empty");
    }
    if (tag.size() > kMaxTagBytes) {
        refuse("it is too long");
    }
    if (tag.front() == '/') {
        refuse("it cannot begin with \"/\"");
    }
    // One trailing "/" is the stored form of the same tag; an empty segment elsewhere is not.
    const std::string_view body(tag.data(), tag.back() == '/' ? tag.size() - 1 : tag.size());
    if (body.find("//") != std::string_view::npos || body.empty() || body.back() == '/') {
        refuse("it has an empty segment");
    }
    // Invisible characters and line breaks of any script would make tags that look alike
    // but differ, or that break the lines they are shown on.
    for (const QChar c : QString::fromStdString(tag)) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            refuse("it contains a control, format or line separator character");
            break;
        default:
            break;
        }
    }
}

} // namespace

std::string TagPath::normalize(std::string_view path)
{
    std::string normal(path);
    if (!normal.empty() && normal.back() != '/') {
        normal.push_back('/');
    }
    return normal;
}

std::string TagPath::display(std::string_view normalPath)
{
    std::string shown(normalPath);
    if (!shown.empty() && shown.back() == '/') {
        shown.pop_back();
    }
    return shown;
}

std::string TagPath::name(std::string_view normalPath)
{
    const std::string shown = display(normalPath);
    const auto slash = shown.rfind('/');
    return slash == std::string::npos ? shown : shown.substr(slash + 1);
}

std::vector<std::string> TagPath::selfAndAncestors(std::string_view normalPath)
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < normalPath.size(); ++i) {
        if (normalPath[i] == '/') {
            paths.emplace_back(normalPath.substr(0, i + 1));
        }
    }
    return paths;
}

std::vector<std::string> TagPath::cleanNoteTags(const std::vector<std::string>& tags)
{
    if (tags.size() > kMaxTagsPerNote) {
        throw StoreError("a note can have at most 200 tags");
    }
    std::vector<std::string> cleaned;
    std::unordered_set<std::string> seen;
    for (const std::string& raw : tags) {
        std::string tag = QString::fromStdString(raw).trimmed().toStdString();
        checkTag(tag);
        if (seen.insert(normalize(tag)).second) {
            cleaned.push_back(std::move(tag));
        }
    }
    return cleaned;
}

} // namespace vesko::store
