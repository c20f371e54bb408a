#pragma once
// A private folder per test and tiny pictures written into it.

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vesko::media::testing {

class MediaTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_base = std::filesystem::temp_directory_path() /
                 (std::string("core_media_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(m_base);
        std::filesystem::create_directories(m_base);
    }
    void TearDown() override { std::filesystem::remove_all(m_base); }

    static void touch(const std::filesystem::path& file, const std::string& content = "x")
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    static std::filesystem::path writePicture(const std::filesystem::path& file, int width,
                                              int height, const char* format = nullptr,
                                              QColor colour = Qt::red)
    {
        std::filesystem::create_directories(file.parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
        return file;
    }

    static QSize sizeOf(const std::filesystem::path& file)
    {
        return QImage(QString::fromStdString(file.string())).size();
    }

    std::filesystem::path m_base;
};

} // namespace vesko::media::testing
