// Which file an asset reference names: the stored original or its smallest wide-enough
// thumbnail inside uploads/, and every other form of address refused.

#include "media/image_path_resolver.h"
#include "media_test_folder.h"

#include <stdexcept>

namespace fs = std::filesystem;
using vesko::media::ImagePathResolver;

namespace {

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class ImagePathResolverTest : public vesko::media::testing::MediaTestFolder {
protected:
    void SetUp() override
    {
        MediaTestFolder::SetUp();
        m_root = m_base / "docs";
        m_stored = m_root / "uploads/01/23" / (std::string(kDigest) + ".png");
        touch(m_stored);
        touch(m_root / "uploads/.thumbs/1200/01/23" / (std::string(kDigest) + ".png"));
        touch(m_root / "uploads/.thumbs/640/01/23" / (std::string(kDigest) + ".png"));
        touch(m_base / "secret.png");
    }

    fs::path m_root;
    fs::path m_stored;
};

TEST_F(ImagePathResolverTest, NamesOriginalOrSmallestWideEnoughThumbnail)
{
    const ImagePathResolver resolver(m_root);
    const fs::path thumbs = m_root / "uploads/.thumbs";
    const std::string name = std::string(kDigest) + ".png";
    const struct {
        const char* url;
        std::optional<uint32_t> width;
        fs::path expected;
    } cases[] = {
        {"vesko://assets/0123456789ab.png", std::nullopt, m_stored},
        {"vesko://assets/0123456789ab.png", 700, thumbs / "1200/01/23" / name},
        {"vesko://assets/0123456789ab.png", 640, thumbs / "640/01/23" / name},
        {"vesko://assets/0123456789ab.png?w=300", 300, thumbs / "640/01/23" / name},
        // No 1600 thumbnail (the picture is narrower): the original.
        {"vesko://assets/0123456789ab.png", 1300, m_stored},
        {"vesko://assets/0123456789ab.png", 5000, m_stored},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolver.resolve(c.url, c.width), c.expected) << c.url;
    }
}

TEST_F(ImagePathResolverTest, RefusesEveryOtherAddress)
{
    const ImagePathResolver resolver(m_root);
    const char* refused[] = {
        "vesko://assets/../x.png",
        "vesko://assets/%2e%2e/secret.png",
        "vesko://assets/0123456789ab%2epng",
        "/etc/passwd",
        "file:///etc/passwd",
        "vesko://other/0123456789ab.png",
        "vesko://assets/uploads/01/23/0123456789ab.png",
        "vesko://assets//0123456789ab.png",
        "vesko://assets/0123456789AB.png",
        "vesko://assets/0123456789a.png",
        "vesko://assets/0123456789ab.",
        "vesko://assets/0123456789ab.p/g",
        "vesko://assets/",
    };
    for (const char* url : refused) {
        EXPECT_THROW((void)resolver.resolve(url, std::nullopt), std::invalid_argument) << url;
    }
    EXPECT_THROW((void)resolver.resolve("vesko://assets/ffffffffffff.png", std::nullopt),
                 std::runtime_error);
}

TEST_F(ImagePathResolverTest, RefusesStoredLinkLeadingOutOfUploads)
{
    const fs::path link = m_root / "uploads/ab/cd" /
                          "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789.png";
    fs::create_directories(link.parent_path());
    fs::create_symlink(m_base / "secret.png", link);
    const ImagePathResolver resolver(m_root);
    EXPECT_THROW((void)resolver.resolve("vesko://assets/abcdef012345.png", std::nullopt),
                 std::invalid_argument);
}

} // namespace
