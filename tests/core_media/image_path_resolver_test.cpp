// Which file a preview picture address names: originals and thumbnails inside uploads/, and
// every way out of that folder refused.

#include "media/image_path_resolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using vesko::media::ImagePathResolver;

namespace {

class ImagePathResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_base = fs::temp_directory_path() /
                 ("image_resolver_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_base);
        m_root = m_base / "docs";
        touch(m_root / "uploads/2026/a.png");
        touch(m_root / "uploads/图 片.jpg");
        touch(m_root / "uploads/.thumbs/1200/2026/a.png");
        touch(m_base / "secret.png");
    }
    void TearDown() override { fs::remove_all(m_base); }

    static void touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    fs::path m_base;
    fs::path m_root;
};

TEST_F(ImagePathResolverTest, NamesOriginalOrSmallestWideEnoughThumbnail)
{
    const ImagePathResolver resolver(m_root);
    const struct {
        const char* url;
        std::optional<uint32_t> width;
        const char* expected;
    } cases[] = {
        {"vesko://assets/uploads/2026/a.png", std::nullopt, "uploads/2026/a.png"},
        {"vesko://assets/uploads/2026/a.png", 800, "uploads/.thumbs/1200/2026/a.png"},
        {"vesko://assets/uploads/2026/a.png?w=800", 1200, "uploads/.thumbs/1200/2026/a.png"},
        // No 1600 thumbnail: the original is wider than any thumbnail.
        {"vesko://assets/uploads/2026/a.png", 1600, "uploads/2026/a.png"},
        {"vesko://assets//uploads//2026/./a.png", std::nullopt, "uploads/2026/a.png"},
        {"vesko://assets/uploads/%E5%9B%BE%20%E7%89%87.jpg", 640, "uploads/图 片.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolver.resolve(c.url, c.width), m_root / c.expected) << c.url;
    }
}

TEST_F(ImagePathResolverTest, RefusesAddressesOutsideUploads)
{
    fs::create_directory_symlink(m_base, m_root / "uploads/out");
    const ImagePathResolver resolver(m_root);
    const char* refused[] = {
        "vesko://assets/uploads/../../secret.png",
        "vesko://assets/uploads/%2e%2e/%2E%2E/secret.png",
        "vesko://assets/uploads/out/secret.png", // through a link
        "vesko://assets/other/a.png",
        "vesko://assets/uploads",
        "vesko://assets/",
        "file:///etc/passwd",
        "vesko://web-static/uploads/2026/a.png",
    };
    for (const char* url : refused) {
        EXPECT_THROW((void)resolver.resolve(url, std::nullopt), std::invalid_argument) << url;
    }
}

} // namespace
