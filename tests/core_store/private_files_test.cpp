// Once the library is open, what the core writes under the documents root is owner-only: the
// notes database, thumbnails and publish logs hold the user's text and pictures.

#include "abi/operation_registry.h"
#include "media/image_thumbnailer.h"
#include "publish/publish_log.h"
#include "store/library.h"
#include "store_fixture.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko::store::test {
namespace {

namespace fs = std::filesystem;

// Calls an operation as the registry holds it: arguments go in as encoded bytes, and the reply in
// out is dropped. A failed assertion leaves just this function, not the test that called it.
void runOperation(wire::Op op, const wire::Writer& args)
{
    const auto* registered =
        core::OperationRegistry::instance().find(static_cast<int32_t>(op));
    ASSERT_NE(registered, nullptr);
    wire::Reader in(args.bytes());
    wire::Writer out;
    // std::get throws if the operation is registered with another kind of handler.
    std::get<core::CallHandler>(registered->handler)(in, out);
}

TEST(CorePrivateFiles, TheLibraryKeepsEveryFileItWritesOwnerOnly)
{
    TempRoot root;
    wire::Writer init;
    init.writeUtf8(root.path().string());
    runOperation(wire::Op::initLibrary, init);

    publish::PublishLog log(root.path() / "logs" / "publish", "export");
    log.write("INFO", "exported /home/someone/notes");

    // The test makes this folder and picture itself, and the walk below holds them to the same
    // rule.
    fs::create_directories(root.path() / "uploads");
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString((root.path() / "uploads" / "p.png").string())));
    wire::Writer thumbnails;
    thumbnails.writeUtf8(root.path().string());
    thumbnails.writeUtf8((root.path() / "uploads" / "p.png").string());
    thumbnails.writeList(std::vector<uint32_t>{16}, [](wire::Writer& w, uint32_t width) {
        w.writeU32(width);
    });
    runOperation(wire::Op::generateImageThumbnails, thumbnails);
    Library::close();

    // The writers really ran.
    EXPECT_TRUE(fs::is_regular_file(log.currentFile()));
    EXPECT_TRUE(fs::is_regular_file(root.path() / "uploads" / ".thumbs" / "16" / "p.png"));

    std::vector<std::string> open;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        struct stat info {};
        // lstat looks at a link itself, not at its target. A file that vanished after being listed
        // would fail here, so the library is closed first.
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        // Octal 077 covers the rights of group and others: 0600 leaves 0, while 0644 leaves 044
        // and is reported.
        if ((info.st_mode & 077) != 0) {
            open.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(open, std::vector<std::string>());
}

} // namespace
} // namespace vesko::store::test
