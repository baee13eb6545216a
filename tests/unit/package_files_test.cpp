/*
 * Tests that PackageFiles, wrapping a PosixFileSystem around one package folder, still shows
 * entries whose links resolve outside that folder but refuses to read, stage, fingerprint or size
 * them, while entries inside read as usual. The fixture builds a fresh temporary tree with a
 * package, links pointing in and out of it, and a second link to the package itself. Each case
 * runs against both the real and the linked package path, so the outcome cannot depend on how the
 * package folder was reached.
 */
#include "base/errors.h"
#include "package/package_files.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

// Each test gets its own mkdtemp root, which TearDown removes with everything under it.
class PackageFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-package-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/pkg/models");
        fs::create_directories(root_ + "/pkg/maps");
        fs::create_directories(root_ + "/outdir");
        write("pkg/models/car.4ds", "the model");
        write("outside.bmp", "the player's own");
        write("outdir/red.bmp", "the player's own too");
        // inside.bmp resolves to pkg/models/car.4ds and stays in the package; out.bmp resolves to
        // root/outside.bmp, and color links a whole folder outside.
        fs::create_symlink("../models/car.4ds", root_ + "/pkg/maps/inside.bmp");
        fs::create_symlink("../../outside.bmp", root_ + "/pkg/maps/out.bmp");
        fs::create_symlink("../outdir", root_ + "/pkg/color");
        // A package folder reached through a link of its own is still the package.
        fs::create_symlink("pkg", root_ + "/linked-pkg");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }

    std::string root_;
    PosixFileSystem files_;
};

TEST_F(PackageFilesTest, WhatALinkLeadsOutsideIsSeenButNeverRead) {
    const struct {
        const char* path;
        bool leaves;
        const char* content; // what reading it gives when it may be read
    } cases[] = {
        {"models\\car.4ds", false, "the model"}, {"maps\\inside.bmp", false, "the model"},
        {"maps\\out.bmp", true, nullptr},        {"color\\red.bmp", true, nullptr},
        {"maps\\missing.bmp", false, nullptr},
    };
    // linked-pkg goes through its own link, which must not count as leaving.
    for (const char* folder : {"/pkg/", "/linked-pkg/"}) {
        const std::string package = root_ + folder;
        PackageFiles files(files_, package);
        for (const auto& c : cases) {
            const std::string path = package + c.path;
            SCOPED_TRACE(path);
            EXPECT_EQ(files.leavesPackage(path), c.leaves);
            // Preset to "stale" so a refused read must be seen to clear it to an empty string.
            std::string content = "stale";
            const std::uint32_t read = files.readFile(path, content);
            const Staged staged = files.stageCopy(path, root_ + "/copy.bin", Fingerprint::Skip);
            if (c.leaves) {
                EXPECT_TRUE(files.fileExists(path)) << "the entry is there, only not read";
                EXPECT_EQ(read, kErrorLeavesPackage);
                EXPECT_EQ(content, "");
                EXPECT_EQ(staged.result.error, kErrorLeavesPackage);
                EXPECT_EQ(staged.result.side, CopyResult::Side::Source);
                EXPECT_EQ(files.fingerprintFile(path), std::nullopt);
                EXPECT_EQ(files.fileSize(path), std::nullopt);
            } else if (c.content != nullptr) {
                EXPECT_EQ(read, 0u);
                EXPECT_EQ(content, c.content);
                EXPECT_FALSE(staged.result.failed());
            }
        }
        EXPECT_TRUE(files.listFiles(package + "color").empty())
            << "a folder that leads outside lists nothing";
        // out.bmp is still listed by name, though its content is refused.
        EXPECT_EQ(files.listFiles(package + "maps"), (std::vector<std::string>{"inside.bmp", "out.bmp"}));
        EXPECT_FALSE(files.leavesPackage(package)) << "the package folder itself";
    }
    // Paths outside the package are not the guard's to judge.
    PackageFiles files(files_, root_ + "/pkg/");
    EXPECT_FALSE(files.leavesPackage(root_ + "/outside.bmp"));
    std::string content;
    // Returning 0 shows the guard adds no refusal of its own here.
    EXPECT_EQ(files.readFile(root_ + "/outside.bmp", content), 0u);
}

} // namespace
} // namespace obrinex
