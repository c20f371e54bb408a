// Root without the web engine's sandbox is refused at start, unless the user turned the sandbox
// off, and the notice reads in both languages.

#include "platform/localized_text.h"
#include "shell/web_sandbox_root_check.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

using mirt::platform::ActiveLocalization;
using mirt::platform::LocalizationKind;
using mirt::shell::WebSandboxRootCheck;

namespace {

// One row of the decision table: who runs the program, with which variables and arguments, and
// whether the start is refused.
struct SandboxCase {
    const char* name;
    uid_t user;
    // Variable and value pairs; a value may be empty, which still counts as set.
    std::vector<std::pair<QString, QString>> environment;
    QStringList arguments;
    bool refused;
};

// Keeps GoogleTest's output to the case name instead of a dump of the struct's bytes.
void PrintTo(const SandboxCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebSandboxRootCheckTest : public ::testing::TestWithParam<SandboxCase> {};

TEST_P(WebSandboxRootCheckTest, DecidesFromTheUserAndTheSandboxSwitches)
{
    const SandboxCase& c = GetParam();
    QProcessEnvironment environment;
    // An unrelated variable is present in every case, so the environment is never empty and the
    // decision has to rest on the sandbox variables.
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
    for (const auto& [name, value] : c.environment)
        environment.insert(name, value);
    // The program name comes first, as in a real argument list, and the case's own arguments
    // follow it.
    QStringList arguments{QStringLiteral("mirt-note")};
    arguments << c.arguments;
    EXPECT_EQ(WebSandboxRootCheck::refuses(c.user, environment, arguments), c.refused) << c.name;
}

const QString kDisable = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX");
const QString kFlags = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");

// User 0 is root, and only root is ever refused. The switch must match as a whole word, so
// "--no-sandbox-and-more" does not count, while the double space in the flags is harmless. Among
// the arguments it counts only after "--webEngineArgs". Once the flags variable is set, even to
// nothing, the arguments are no longer consulted.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSandboxRootCheckTest,
    ::testing::Values(
        SandboxCase{"user", 1000, {}, {}, false},
        SandboxCase{"user with flags", 1000, {{kFlags, "--disable-gpu"}}, {}, false},
        SandboxCase{"root", 0, {}, {}, true},
        SandboxCase{"root, sandbox variable", 0, {{kDisable, "1"}}, {}, false},
        SandboxCase{"root, sandbox variable empty", 0, {{kDisable, ""}}, {}, false},
        SandboxCase{"root, flags without the switch", 0, {{kFlags, "--disable-gpu"}}, {}, true},
        SandboxCase{"root, flags with the switch", 0, {{kFlags, "--disable-gpu  --no-sandbox"}},
                    {}, false},
        SandboxCase{"root, a longer switch", 0, {{kFlags, "--no-sandbox-and-more"}}, {}, true},
        SandboxCase{"root, engine arguments", 0, {}, {"--webEngineArgs", "--no-sandbox"}, false},
        SandboxCase{"root, switch before the engine's", 0, {}, {"--no-sandbox", "--webEngineArgs"},
                    true},
        SandboxCase{"root, switch without engine arguments", 0, {}, {"--no-sandbox"}, true},
        // The variable replaces the arguments.
        SandboxCase{"root, flags hide arguments", 0, {{kFlags, ""}},
                    {"--webEngineArgs", "--no-sandbox"}, true}),
    [](const ::testing::TestParamInfo<SandboxCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "root, engine
        // arguments" becomes "root__engine_arguments". Names must stay distinct after this
        // replacement.
        std::string name = info.param.name;
        for (char& c : name) {
            // isalnum is undefined for negative values, which a plain char may hold, hence the
            // cast.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(WebSandboxRootCheckNoticeTest, ReadsInEnglishAndChinese)
{
    ActiveLocalization& localization = ActiveLocalization::instance();
    // The language is shared by the whole process, so the previous choice, possibly none, is kept
    // and put back at the end. The checks are EXPECTs, which carry on after a failure, so the
    // restoring line is still reached.
    const std::optional<LocalizationKind> before = localization.kind();
    localization.setKind(LocalizationKind::En);
    EXPECT_EQ(WebSandboxRootCheck::title(), QStringLiteral("Mirt Note cannot run as root"));
    EXPECT_TRUE(WebSandboxRootCheck::text().contains(QStringLiteral("normal user")));
    EXPECT_TRUE(WebSandboxRootCheck::text().contains(kDisable + QStringLiteral("=1")));
    localization.setKind(LocalizationKind::ZhCn);
    EXPECT_EQ(WebSandboxRootCheck::title(), QStringLiteral("Mirt Note 无法以 root 用户运行"));
    EXPECT_TRUE(WebSandboxRootCheck::text().contains(QStringLiteral("普通用户")));
    // The variable's name and value must appear untranslated, as the user has to type them
    // exactly.
    EXPECT_TRUE(WebSandboxRootCheck::text().contains(kDisable + QStringLiteral("=1")));
    localization.setKind(before);
}

} // namespace
