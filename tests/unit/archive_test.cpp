#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "archive/entry_names.h"
#include "platform/fingerprint.h"
#include "platform/posix/posix_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace obrinex {
namespace {

TEST(ArchiveNames, TellNamesThatLeaveAndWhatTheyPretendToBe) {
    struct Case {
        const char* name;
        const char* path;
        NameSafety safety;
    };
    const Case cases[] = {
        {"Racer/models/car.4ds", "Racer/models/car.4ds", NameSafety::Inside},
        {"Racer\\models\\car.4ds", "Racer/models/car.4ds", NameSafety::Inside},
        {"./Racer//maps/", "Racer/maps", NameSafety::Inside},
        {"..x/a..b", "..x/a..b", NameSafety::Inside}, // dots inside a name climb nothing
        {"../models/car.4ds", "models/car.4ds", NameSafety::ParentStep},
        {"models/../../models/car.4ds", "models/car.4ds", NameSafety::ParentStep},
        {"models/sub/../car.4ds", "models/car.4ds", NameSafety::ParentStep},
        {"/models/car.4ds", "models/car.4ds", NameSafety::Absolute},
        {"\\\\server\\share\\x", "server/share/x", NameSafety::Absolute},
        {"C:\\models\\car.4ds", "models/car.4ds", NameSafety::Drive},
        {"c:models/car.4ds", "models/car.4ds", NameSafety::Drive},
        {"/../x", "x", NameSafety::Absolute},
    };
    for (const auto& c : cases) {
        const EntryName name = normalizeEntryName(c.name);
        EXPECT_EQ(name.path, c.path) << c.name;
        EXPECT_EQ(name.safety, c.safety) << c.name;
    }
}

TEST(ArchiveNames, FindThePackageFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"at the root", {"setup.ini", "models/car.4ds"}, {""}},
        {"the root wins over a folder", {"x/setup.ini", "SETUP.INI"}, {""}},
        {"one folder, any depth", {"a/b/Racer/Setup.ini", "a/b/Racer/models/car.4ds"}, {"a/b/Racer"}},
        {"several, sorted without case", {"racer/setup.ini", "Other/setup.ini"}, {"Other", "racer"}},
        {"one folder in two spellings", {"Racer/setup.ini", "RACER/setup.ini"}, {"RACER"}},
        {"none", {"models/car.4ds", "setup.ini.bak", "xsetup.ini"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findPackageFolders(c.files).folders, c.folders) << c.what;
    }
}

// An archive written with libarchive into a folder of its own, read through the file system view.
class ArchiveFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-archive-XXXXXX";
        root_ = ::mkdtemp(pattern);
        host_.mapDrive('z', "/");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes a ZIP of these entries (a name ending with "/" is a folder; a link's content is its
    // target).
    std::string pack(ArchiveKind kind, const std::vector<std::pair<std::string, std::string>>& entries,
                     mode_t linkAt = 0) {
        const std::string path = root_ + "/pkg.zip";
        std::filesystem::remove(path);
        struct archive* out = archive_write_new();
        if (kind == ArchiveKind::Zip) {
            archive_write_set_format_zip(out);
        } else {
            archive_write_set_format_pax_restricted(out);
            archive_write_add_filter_gzip(out);
        }
        EXPECT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
        std::size_t index = 0;
        for (const auto& [name, content] : entries) {
            struct archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, name.c_str());
            const bool folder = name.back() == '/';
            const bool link = linkAt != 0 && index++ == linkAt;
            archive_entry_set_filetype(entry, folder ? AE_IFDIR : link ? AE_IFLNK : AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            if (link) {
                archive_entry_set_symlink(entry, content.c_str());
            } else {
                archive_entry_set_size(entry, folder ? 0 : static_cast<la_int64_t>(content.size()));
            }
            archive_write_header(out, entry);
            if (!folder && !link) {
                archive_write_data(out, content.data(), content.size());
            }
            archive_entry_free(entry);
        }
        archive_write_free(out);
        return path;
    }

    std::string root_;
    PosixFileSystem host_;
};

// A ZIP is read at any entry, a tar.gz only in order: both must read alike.
TEST_F(ArchiveFilesTest, ShowsThePackageFolderAsTheHostShowsAFolder) {
    for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::Tar}) {
        SCOPED_TRACE(archiveKindName(kind));
        const std::string path = pack(kind,
                                      {{"Racer/", ""},
                                       {"Racer/setup.ini", "descriptor"},
                                       {"Racer/Maps/b.map", "b"},
                                       {"Racer/Maps/A.map", "a"},
                                       {"Racer/Maps/.hidden", "h"},
                                       {"Racer/models/car.4ds", "/etc/passwd"},
                                       {"Other/x.map", "x"}},
                                      5);
        auto opened = ArchiveReader::open(path);
        ASSERT_TRUE(opened.reader) << opened.message;
        EXPECT_EQ(opened.reader->kind(), kind);
        const std::string folder = "Z:" + root_ + "/pkg.zip\\";
        ArchiveFileSystem files(host_, *opened.reader, folder, "Racer");

        EXPECT_EQ(files.listFiles(folder + "maps"), (std::vector<std::string>{"A.map", "b.map"}));
        EXPECT_EQ(files.listDirectories(folder), (std::vector<std::string>{"Maps"}));
        EXPECT_TRUE(files.fileExists(folder + "MAPS/a.MAP"));
        EXPECT_TRUE(files.fileExists(folder + "maps\\.hidden"));
        EXPECT_FALSE(files.fileExists(folder + "models\\car.4ds")); // a link is never read
        EXPECT_FALSE(files.fileExists(folder + "..\\Other\\x.map"));
        EXPECT_TRUE(files.directoryExists(folder));
        EXPECT_TRUE(files.fileExists("Z:" + path)); // the archive itself is the host's

        std::string content;
        EXPECT_EQ(files.readFile(folder + "setup.ini", content), 0u);
        EXPECT_EQ(content, "descriptor");
        EXPECT_NE(files.writeFile(folder + "setup.ini", "x"), 0u);
        EXPECT_NE(files.createDirectory(folder + "new"), 0u);

        // Out of order and twice: the stream archive is read again from its start where it must be.
        for (const char* name : {"maps\\b.map", "maps\\A.map", "maps\\b.map", "setup.ini"}) {
            const std::string target = "Z:" + root_ + "/copied.map";
            CopyResult copied = files.copyFile(folder + name, target, Fingerprint::Compute);
            ASSERT_FALSE(copied.failed()) << name;
            std::ifstream in(root_ + "/copied.map");
            const std::string written{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(written, name[0] == 's' ? "descriptor" : name[5] == 'b' ? "b" : "a");
            EXPECT_EQ(copied.fingerprint, fingerprintOf(written));
        }
    }
}

} // namespace
} // namespace obrinex
