/*
 * Tests the archive layer: how entry names become the program's Windows-1252 text and are
 * normalised, how the package folder is found, how a ZIP's directory and end records are read or
 * refused as damage, how gzip and zstd streams are decoded and checked, and how ArchiveFileSystem
 * shows a package folder inside an archive as a host folder. ZIPs for the directory tests are
 * built byte by byte with put and zipOf. Those for the file system tests are written with
 * libarchive into a temporary folder, which the host reaches through drive Z.
 */
#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "archive/entry_names.h"
#include "archive/entry_spool.h"
#include "archive/stream_decoder.h"
#include "archive/zip_directory.h"
#include "platform/fingerprint.h"
#include "platform/posix/posix_files.h"
#include "text/cp1252.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <utility>
#include <vector>

namespace obrinex {
namespace {

// Appends value little-endian in exactly `bytes` bytes and drops any higher bytes, so put(s,
// 0x1234, 2) appends 0x34 then 0x12.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint32_t crcOf(const std::string& data) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// One entry for zipOf; the name goes in unchanged, so a test can give its bytes in any encoding.
struct ZipItem {
    ZipItem(std::string name, std::string data, bool utf8 = false, std::string extra = {})
        : name(std::move(name)), data(std::move(data)), utf8(utf8), extra(std::move(extra)) {}
    std::string name; // the bytes the archive keeps
    std::string data;
    // Sets the ZIP flag that marks the name as UTF-8, in the local header and in the directory
    // record alike.
    bool utf8;
    std::string extra;
};

// A ZIP of stored entries, as the format lays it out: local headers with the data, the central
// directory, the end record with `comment`.
std::string zipOf(const std::vector<ZipItem>& items, const std::string& comment = "") {
    // body holds the local headers with their data, and directory the central records; each record
    // points at its local header through the offset taken before that header is written.
    std::string body, directory;
    for (const ZipItem& item : items) {
        const std::uint64_t offset = body.size();
        const std::uint16_t flags = item.utf8 ? 0x0800 : 0;
        // Every entry is stored, method zero, with a zero time and date and its compressed size
        // equal to its size.
        put(body, 0x04034B50, 4), put(body, 20, 2), put(body, flags, 2), put(body, 0, 2), put(body, 0, 4);
        put(body, crcOf(item.data), 4), put(body, item.data.size(), 4), put(body, item.data.size(), 4);
        put(body, item.name.size(), 2), put(body, item.extra.size(), 2);
        body += item.name + item.extra + item.data;
        put(directory, 0x02014B50, 4), put(directory, 20, 2), put(directory, 20, 2), put(directory, flags, 2);
        put(directory, 0, 2), put(directory, 0, 4), put(directory, crcOf(item.data), 4);
        put(directory, item.data.size(), 4), put(directory, item.data.size(), 4), put(directory, item.name.size(), 2);
        put(directory, item.extra.size(), 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 4), put(directory, offset, 4);
        directory += item.name + item.extra;
    }
    std::string end;
    // The end record: disk numbers zero, the entry count twice, then the directory's size and
    // offset, which is body.size() because the directory follows body. Without a comment it is 22
    // bytes, which the tests rely on.
    put(end, 0x06054B50, 4), put(end, 0, 2), put(end, 0, 2), put(end, items.size(), 2), put(end, items.size(), 2);
    put(end, directory.size(), 4), put(end, body.size(), 4), put(end, comment.size(), 2);
    return body + directory + end + comment;
}

// Info-ZIP's Unicode path field: version 1, the CRC-32 of the name it stands for, the UTF-8 name.
std::string unicodePath(const std::string& utf8, std::uint32_t nameCrc) {
    std::string field;
    // The field's data size is 5 plus the name: one byte of version and four of CRC.
    put(field, 0x7075, 2), put(field, 5 + utf8.size(), 2), put(field, 1, 1), put(field, nameCrc, 4);
    return field + utf8;
}

TEST(ArchiveNames, ReadAsTheArchiveSpellsThem) {
    struct Case {
        const char* bytes;
        NameSpelling spelling;
        const char* shown; // UTF-8
        // The cases pair 1252 with DOS code page 437, 1250 with 852 and 1251 with 866.
        unsigned codePage = 1252; // the system's
    };
    // Each name is read into the program's text and shown as UTF-8 to compare. Valid UTF-8 stays
    // UTF-8 under every spelling; otherwise UnicodeOrDos reads the DOS code page and
    // UnicodeOrWindows the Windows one, while Unicode accepts only UTF-8. A byte that cannot be
    // read comes out as an escape text.
    const Case cases[] = {
        {"maps/a.map", NameSpelling::UnicodeOrDos, "maps/a.map"},
        {"\xC5\xA0koda/Stra\xC3\x9F"
         "e.map",
         NameSpelling::UnicodeOrDos, "Škoda/Straße.map"}, // valid UTF-8
        {"K\x84"
         "fer/Stra\xE1"
         "e.map",
         NameSpelling::UnicodeOrDos, "Käfer/Straße.map"}, // code page 437
        {"Gr\x81n\xDF", NameSpelling::UnicodeOrDos, "Grün▀"},
        {"\x8Akoda/Stra\xDF"
         "e.map",
         NameSpelling::UnicodeOrWindows, "Škoda/Straße.map"}, // Windows-1252
        {"\xC5\xA0koda", NameSpelling::UnicodeOrWindows, "Škoda"},
        {"Gr\x81n", NameSpelling::UnicodeOrWindows, "Gr\\x81n"}, // a byte Windows-1252 leaves undefined
        {"Tatra 603 - \xC4\x8D"
         "erven\xC3\xA1",
         NameSpelling::Unicode, "Tatra 603 - červená"},
        {"bad\xFF", NameSpelling::Unicode, "bad\\xFF"}, // said to be UTF-8 and is not
        // On a Czech system: the DOS code page 852, and 1250 for a tar.
        {"\xE6koda/\x9F"
         "erven\xA0.bmp",
         NameSpelling::UnicodeOrDos, "Škoda/červená.bmp", 1250},
        {"\x8Akoda/\xE8"
         "erven\xE1.bmp",
         NameSpelling::UnicodeOrWindows, "Škoda/červená.bmp", 1250},
        {"\xC5\xA0koda", NameSpelling::UnicodeOrDos, "Škoda", 1250}, // valid UTF-8 stays UTF-8
        // On a Russian one: 866, and 1251.
        {"\x82\xAE\xAB\xA3\xA0.bmp", NameSpelling::UnicodeOrDos, "Волга.bmp", 1251},
        {"\xC2\xEE\xEB\xE3\xE0.bmp", NameSpelling::UnicodeOrWindows, "Волга.bmp", 1251},
    };
    for (const auto& c : cases) {
        const std::string text = textOfEntryName(c.bytes, c.spelling, c.codePage);
        EXPECT_EQ(cp1252ToUtf8(text), c.shown) << c.bytes;
    }
    // A letter that Windows-1252 lacks comes back as the host spells it.
    EXPECT_EQ(hostNameOfText(textOfEntryName("\xC5\x99.map", NameSpelling::Unicode)), "\xC5\x99.map");
    EXPECT_EQ(windows1252TextOf("\x8Akoda"), "\x8Akoda");
}

TEST(ArchiveNames, TellNamesThatLeaveAndWhatTheyPretendToBe) {
    struct Case {
        const char* name;
        const char* path;
        NameSafety safety;
    };
    // Backslashes become slashes, dot and empty steps and a closing slash go, and a parent step
    // removes the step before it, or itself at the start. The safety still records an attempt to
    // leave when the result stays inside, and a leading slash ranks as Absolute before any parent
    // step after it.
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
    // A folder counts only when it holds a file named exactly setup.ini in any case; the root,
    // given as an empty string, outranks every folder, the rest come sorted without case, and two
    // spellings of one folder give one entry.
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
        // mkdtemp replaces the X's with a new folder's name and root_ copies the result; drive Z
        // is the host's root, so Z: plus an absolute path names that file.
        char pattern[] = "/tmp/obrinex-archive-XXXXXX";
        root_ = ::mkdtemp(pattern);
        host_.mapDrive('z', "/");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes a ZIP of these entries (a name ending with "/" is a folder; a link's content is its
    // target).
    std::string pack(ArchiveKind kind, const std::vector<std::pair<std::string, std::string>>& entries,
                     mode_t linkAt = 0) {
        // The name is pkg.zip whatever the kind, since the reader learns the kind from the
        // content, as the first test checks; any file of an earlier pack goes first.
        const std::string path = root_ + "/pkg.zip";
        std::filesystem::remove(path);
        struct archive* out = archive_write_new();
        if (kind == ArchiveKind::Zip) {
            archive_write_set_format_zip(out);
        } else if (kind == ArchiveKind::SevenZip) {
            archive_write_set_format_7zip(out); // one solid block
        } else {
            // Any other kind is a tar in the restricted pax format, through gzip.
            archive_write_set_format_pax_restricted(out);
            archive_write_add_filter_gzip(out);
        }
        EXPECT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
        std::size_t index = 0;
        for (const auto& [name, content] : entries) {
            struct archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, name.c_str());
            const bool folder = name.back() == '/';
            // linkAt is an entry index and zero means no link; index counts only while linkAt is
            // nonzero, so with linkAt 5 the sixth entry, Racer/models/car.4ds, becomes a link.
            const bool link = linkAt != 0 && index++ == linkAt;
            archive_entry_set_filetype(entry, folder ? AE_IFDIR : link ? AE_IFLNK : AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // A link gets its target and no size or data; a folder gets size zero and no data.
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
        // archive_write_free also closes the archive, which finishes the file before it is opened
        // for reading.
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
        // A host path followed by a backslash names the package folder inside that archive, here
        // rooted at Racer, so Other lies outside the view.
        const std::string folder = "Z:" + root_ + "/pkg.zip\\";
        ArchiveFileSystem files(host_, *opened.reader, folder, "Racer");

        // Listing matches the folder without case, leaves out the dot file, and sorts without
        // case, so A.map comes before b.map.
        EXPECT_EQ(files.listFiles(folder + "maps"), (std::vector<std::string>{"A.map", "b.map"}));
        // models is not listed, as its only entry is the link, which the view drops.
        EXPECT_EQ(files.listDirectories(folder), (std::vector<std::string>{"Maps"}));
        EXPECT_TRUE(files.fileExists(folder + "MAPS/a.MAP"));
        // The dot file is left out of listings yet still found by name.
        EXPECT_TRUE(files.fileExists(folder + "maps\\.hidden"));
        EXPECT_FALSE(files.fileExists(folder + "models\\car.4ds")); // a link is never read
        // A parent step cannot climb out of the package folder to reach Other.
        EXPECT_FALSE(files.fileExists(folder + "..\\Other\\x.map"));
        EXPECT_TRUE(files.directoryExists(folder));
        EXPECT_TRUE(files.fileExists("Z:" + path)); // the archive itself is the host's

        std::string content;
        EXPECT_EQ(files.readFile(folder + "setup.ini", content), 0u);
        EXPECT_EQ(content, "descriptor");
        // The view refuses both writing and creating, each with a nonzero error.
        EXPECT_NE(files.writeFile(folder + "setup.ini", "x"), 0u);
        EXPECT_NE(files.createDirectory(folder + "new"), 0u);

        // Out of order and twice: the stream archive is read again from its start where it must be.
        for (const char* name : {"maps\\b.map", "maps\\A.map", "maps\\b.map", "setup.ini"}) {
            const std::string target = "Z:" + root_ + "/copied.map";
            // Every copy lands on the same host file and is read back; its fingerprint must be
            // that of the bytes written.
            CopyResult copied = files.copyFile(folder + name, target, Fingerprint::Compute);
            ASSERT_FALSE(copied.failed()) << name;
            std::ifstream in(root_ + "/copied.map");
            const std::string written{std::istreambuf_iterator<char>(in), {}};
            // name[0] is s only for setup.ini, and name[5] is the letter right after maps and the
            // backslash, b or A.
            EXPECT_EQ(written, name[0] == 's' ? "descriptor" : name[5] == 'b' ? "b" : "a");
            EXPECT_EQ(copied.fingerprint, fingerprintOf(written));
        }
    }
}

// A compressed tar is unpacked whole by its index pass, and a solid 7z up to the descriptor when
// that comes last: what is unpacked on the way waits in the game folder, and the copies take it
// from there, so the archive is unpacked once. A spool the disk refuses costs a second pass and
// nothing else.
TEST_F(ArchiveFilesTest, EntriesUnpackedOnTheWayWaitInTheGameFolder) {
    // Three maps of 300, 200 and 100 KiB; unused.map is never copied.
    const std::string big(300 << 10, 'a'), other(200 << 10, 'b'), unused(100 << 10, 'u');
    std::filesystem::create_directories(root_ + "/game/maps");
    const std::string game = "Z:" + root_ + "/game\\";
    // Counts the files whose names begin with ~obx in a folder under the game folder, or in the
    // game folder itself for an empty name.
    const auto temporaries = [&](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ + "/game/" + folder)) {
            if (entry.path().filename().string().rfind("~obx", 0) == 0) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names.size();
    };
    for (ArchiveKind kind : {ArchiveKind::Tar, ArchiveKind::SevenZip}) {
        for (bool refused : {false, true}) {
            SCOPED_TRACE(std::string(archiveKindName(kind)) + (refused ? ", the spool refused" : ""));
            // setup.ini comes last, so reaching it passes over all three maps.
            const std::string path = pack(kind, {{"Racer/maps/a.map", big},
                                                 {"Racer/maps/b.map", other},
                                                 {"Racer/maps/unused.map", unused},
                                                 {"Racer/setup.ini", "descriptor"}});
            // Faults left by the round before are dropped; when refused, a write to the game
            // folder's spool path fails and the reader has to unpack again instead.
            host_.faults().clear();
            if (refused) {
                host_.faults().writeFails.push_back(root_ + "/game/~obrinex-spool");
            }
            EntrySpool spool(host_, game);
            auto opened = ArchiveReader::open(path, 1252, &spool);
            ASSERT_TRUE(opened.reader) << opened.message;
            const std::string folder = "Z:" + path + "\\";
            ArchiveFileSystem files(host_, *opened.reader, folder, "Racer");
            std::string content;
            ASSERT_EQ(files.readFile(folder + "setup.ini", content), 0u);
            EXPECT_EQ(content, "descriptor");
            // Unrefused, all three maps passed over wait there, unused.map too; refused, nothing
            // does.
            EXPECT_EQ(temporaries(""), refused ? 0u : 3u) << "the maps passed over wait in the game folder";

            // b.map is copied first, out of archive order, and a.map twice, to a.map and to c.map.
            const std::vector<CopyOrder> copies = {{folder + "maps\\b.map", game + "maps\\b.map"},
                                                   {folder + "maps\\a.map", game + "maps\\a.map"},
                                                   {folder + "maps\\a.map", game + "maps\\c.map"}};
            std::vector<Staged> staged = files.stageCopies(copies, Fingerprint::Compute, nullptr);
            EXPECT_EQ(temporaries(""), 0u) << "the spool is empty once the copies are staged";
            // One staged file per copy, c.map included, waits in maps until it is committed.
            EXPECT_EQ(temporaries("maps"), 3u);
            for (std::size_t i = 0; i < staged.size(); ++i) {
                ASSERT_FALSE(staged[i].result.failed()) << i;
                EXPECT_EQ(staged[i].result.fingerprint, fingerprintOf(i == 0 ? other : big)) << i;
                // Each staged copy is flushed, then committed to its target; both must report 0.
                ASSERT_EQ(host_.flushStaged({staged[i].copy.get()}), std::vector<std::uint32_t>{0});
                ASSERT_EQ(host_.commitStaged(*staged[i].copy), 0u);
            }
            for (const auto& [name, expected] : {std::pair<std::string, std::string>{"a.map", big},
                                                 {"b.map", other}, {"c.map", big}}) {
                std::ifstream in(root_ + "/game/maps/" + name);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected) << name;
            }
            // A 7z's index is its header at the end, read without unpacking anything: one
            // opening more than the passes that unpack.
            EXPECT_EQ(opened.reader->passes(), (kind == ArchiveKind::SevenZip ? 1u : 0u) + (refused ? 2u : 1u));
            // The copied maps go, so the next round starts from an empty maps folder.
            std::filesystem::remove_all(root_ + "/game/maps");
            std::filesystem::create_directories(root_ + "/game/maps");
        }
    }
    host_.faults().clear();
}

} // namespace
} // namespace obrinex

namespace obrinex {
namespace {

TEST(ZipDirectory, AnEndRecordCutByAnyByteIsDamage) {
    // With and without a comment the whole ZIP must read cleanly first; then every cut from 1 byte
    // up to the end record's 22 bytes plus the comment, 31 with the 9-byte comment, must be
    // damage.
    for (const std::string& comment : {std::string(), std::string("a comment")}) {
        const std::string zip = zipOf({{"setup.ini", "descriptor"}, {"maps/a.map", "a"}}, comment);
        auto whole = memoryInput(zip);
        const ZipDirectory directory = readZipDirectory(*whole);
        ASSERT_EQ(directory.damage, "") << comment;
        ASSERT_EQ(directory.records.size(), 2u);
        EXPECT_EQ(directory.records[1].name, "maps/a.map");
        // Cut anywhere in the end record or its comment: the record is missing or runs past the end.
        for (std::size_t cut = 1; cut <= 22 + comment.size(); ++cut) {
            auto input = memoryInput(zip.substr(0, zip.size() - cut));
            EXPECT_NE(readZipDirectory(*input).damage, "") << "cut by " << cut << " with comment '" << comment << "'";
        }
    }
}

TEST(ZipDirectory, RecordsThatDoNotFitTheFileAreDamage) {
    std::string zip = zipOf({{"setup.ini", "descriptor"}});
    // The end record is the last 22 bytes, as no comment is written; the whole ZIP is 126 bytes,
    // 49 of local header and data, 55 of directory, 22 of end record.
    const std::size_t end = zip.size() - 22;
    struct Case {
        const char* what;
        // The field's offset within the end record: 4 is the disk number, 10 the total record
        // count, 12 the directory size and 16 its offset.
        std::size_t at; // in the end record
        std::uint64_t value;
        int bytes;
    };
    // The file holds 126 bytes, so a 1000-byte directory cannot fit and an offset of 500 lies past
    // the end.
    const Case cases[] = {
        {"more records than the directory holds", 10, 3, 2},
        {"a directory larger than the file", 12, 1000, 4},
        {"a directory beyond the end record", 16, 500, 4},
        {"a second part of a split ZIP", 4, 1, 2},
    };
    for (const auto& c : cases) {
        std::string damaged = zip;
        for (int i = 0; i < c.bytes; ++i) {
            damaged[end + c.at + static_cast<std::size_t>(i)] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
        }
        if (c.at == 10) {
            // value is 3, below 256, so copying its low byte gives both counts 3, leaving only
            // their disagreement with the single record stored.
            damaged[end + 8] = damaged[end + 10]; // the records on this disk, as many
        }
        auto input = memoryInput(damaged);
        EXPECT_NE(readZipDirectory(*input).damage, "") << c.what;
    }
}

TEST(ZipDirectory, UnicodePathCountsWhileItStillBelongsToTheName) {
    const std::string utf8 = "\xC5\xA0koda/Stra\xC3\x9F" "e.map";
    const std::string plain = "Skoda/Strasse.map";
    // Both entries carry a Unicode path field whose CRC is that of plain, but only the first still
    // has plain as its name.
    auto input = memoryInput(zipOf({{plain, "x", false, unicodePath(utf8, crcOf(plain))},
                                    {"renamed.map", "y", false, unicodePath(utf8, crcOf(plain))}}));
    const ZipDirectory directory = readZipDirectory(*input);
    ASSERT_EQ(directory.records.size(), 2u);
    EXPECT_EQ(directory.records[0].unicodeName, utf8);
    // Renamed by a tool that left the field behind: the field no longer speaks for the name.
    EXPECT_EQ(directory.records[1].unicodeName, std::nullopt);
}

TEST(ZipDirectory, Zip64EndRecordGivesTheDirectory) {
    std::string zip = zipOf({{"setup.ini", "descriptor"}});
    const std::string end = zip.substr(zip.size() - 22);
    // The classic end record is cut off and rebuilt after a Zip64 end record and its locator, with
    // every count, size and offset at its maximum so that the Zip64 values must be taken.
    zip.resize(zip.size() - 22);
    const std::uint64_t directorySize = 46 + 9;
    // The directory is the 55 bytes just before the cut, so its offset is 49, right after the one
    // local header.
    const std::uint64_t directoryOffset = zip.size() - directorySize;
    const std::uint64_t zip64At = zip.size();
    // The Zip64 end record: 44 bytes follow its size field, version 45 twice, disk numbers zero,
    // one record on this disk and one in all, then the directory's size and offset.
    put(zip, 0x06064B50, 4), put(zip, 44, 8), put(zip, 45, 2), put(zip, 45, 2), put(zip, 0, 4), put(zip, 0, 4);
    put(zip, 1, 8), put(zip, 1, 8), put(zip, directorySize, 8), put(zip, directoryOffset, 8);
    // The locator: disk zero, the Zip64 record's offset, one disk in all.
    put(zip, 0x07064B50, 4), put(zip, 0, 4), put(zip, zip64At, 8), put(zip, 1, 4);
    put(zip, 0x06054B50, 4), put(zip, 0xFFFF, 2), put(zip, 0xFFFF, 2), put(zip, 0xFFFF, 2), put(zip, 0xFFFF, 2);
    put(zip, 0xFFFFFFFF, 4), put(zip, 0xFFFFFFFF, 4), put(zip, 0, 2);
    auto input = memoryInput(zip);
    const ZipDirectory directory = readZipDirectory(*input);
    ASSERT_EQ(directory.damage, "");
    ASSERT_EQ(directory.records.size(), 1u);
    EXPECT_EQ(directory.records[0].name, "setup.ini");
}

std::string gzipOf(const std::string& data) {
    z_stream z{};
    // Window bits of 15 + 16 make zlib write a gzip member, header and trailer, instead of a zlib
    // stream; the whole input goes through one Z_FINISH call and the output is cut to total_out.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(data.size() + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// All a decoder gives, and whether it ended sound.
std::pair<std::string, bool> decoded(Compression compression, const std::string& bytes, bool* checked = nullptr) {
    auto input = memoryInput(bytes);
    // Also checks that compressionOf tells the format from the bytes alone.
    EXPECT_EQ(compressionOf(*input), compression);
    auto decoder = StreamDecoder::make(compression, *input);
    std::string out;
    char buffer[4096];
    for (;;) {
        const std::int64_t got = decoder->read(buffer, sizeof buffer);
        // A read of 0 is a sound end and a negative one a failure; either stops the loop and
        // returns what came before.
        if (got <= 0) {
            if (checked != nullptr) {
                *checked = decoder->checked();
            }
            return {out, got == 0};
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

TEST(StreamDecoder, GzipChecksEveryMemberToTheEnd) {
    const std::string first = gzipOf(std::string(100000, 'a') + "first");
    const std::string second = gzipOf("second");
    // A gzip member ends with eight bytes of trailer, the CRC-32 then the length, both
    // little-endian, so size - 8 is the CRC's first byte and size - 1 the length's last.
    std::string badCrc = first;
    badCrc[badCrc.size() - 8] ^= 1; // the member's CRC-32 in its trailer
    std::string badLength = first;
    badLength[badLength.size() - 1] ^= 1; // the member's length in its trailer
    struct Case {
        const char* what;
        std::string bytes;
        bool sound;
    };
    // Concatenated members decode as one stream and zeros after a member are accepted, but other
    // bytes after it, a cut, or a trailer disagreeing with the data make the end unsound.
    const Case cases[] = {
        {"two members", first + second, true},
        {"padded with zeros", first + std::string(512, '\0'), true},
        {"followed by other bytes", first + "junk", false},
        {"cut in its trailer", first.substr(0, first.size() - 3), false},
        {"cut in its data", first.substr(0, first.size() / 2), false},
        {"a CRC that does not match", badCrc, false},
        {"a length that does not match", badLength, false},
    };
    for (const auto& c : cases) {
        const auto [out, sound] = decoded(Compression::Gzip, c.bytes);
        EXPECT_EQ(sound, c.sound) << c.what;
        if (c.sound) {
            EXPECT_TRUE(out.starts_with(std::string(100000, 'a') + "first")) << c.what;
        }
    }
    EXPECT_EQ(decoded(Compression::Gzip, first + second).first, std::string(100000, 'a') + "firstsecond");
}

TEST(StreamDecoder, ZstdFramesWithAndWithoutTheirChecksum) {
    const std::string data(50000, 'z');
    // Compresses data as one frame, with or without the content checksum that zstd's flag adds.
    auto frame = [&](int checksum) {
        ZSTD_CCtx* context = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum);
        std::string out(ZSTD_compressBound(data.size()), '\0');
        out.resize(ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size()));
        ZSTD_freeCCtx(context);
        return out;
    };
    bool checked = true;
    EXPECT_EQ(decoded(Compression::Zstd, frame(1), &checked), std::make_pair(data, true));
    EXPECT_TRUE(checked);
    // Two frames decode as one stream; checked turns false because one frame could not be
    // verified, though the stream still ends sound.
    EXPECT_EQ(decoded(Compression::Zstd, frame(1) + frame(0), &checked), std::make_pair(data + data, true));
    EXPECT_FALSE(checked); // the second frame carries no checksum
    std::string damaged = frame(1);
    damaged[damaged.size() - 1] ^= 1; // the checksum
    EXPECT_FALSE(decoded(Compression::Zstd, damaged).second);
}

// libarchive converts names into the calling thread's locale; the reader must not depend on it.
TEST(ArchiveReaderNames, ReadTheSameUnderTheCLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    // A null locale only queries; the name is copied because a later setlocale call may overwrite
    // the text it points to.
    const std::string saved = before != nullptr ? before : "C";
    std::setlocale(LC_ALL, "C");
    const std::string flagged = "\xC5\xA0koda 1000 MB/maps/Stra\xC3\x9F" "e.map";
    const std::string plain = "Tatra/x.map";
    // Four names: one flagged UTF-8, a plain name with a Unicode path field, one in code page 437
    // bytes and one in Windows-1252 bytes.
    const std::string zip =
        zipOf({{flagged, "a", true}, {plain, "b", false, unicodePath("Tatra 603 - \xC4\x8D/x.map", crcOf(plain))},
               {"K\x84" "fer/Stra\xE1" "e.map", "c"}, {"\x8Akoda/Stra\xDF" "e.map", "d"}});
    {
        // The premise: libarchive by itself loses the name under this locale.
        struct archive* a = archive_read_new();
        // Read with libarchive alone, the first header gives a warning and no UTF-8 name, which
        // the reader has to work around.
        archive_read_support_format_zip_seekable(a);
        ASSERT_EQ(archive_read_open_memory(a, zip.data(), zip.size()), ARCHIVE_OK);
        struct archive_entry* entry = nullptr;
        EXPECT_EQ(archive_read_next_header(a, &entry), ARCHIVE_WARN);
        EXPECT_EQ(archive_entry_pathname_utf8(entry), nullptr);
        archive_read_free(a);
    }
    auto opened = ArchiveReader::open(memoryInput(zip));
    // Restored before the first ASSERT, so that a failing one does not leave the remaining tests
    // under the C locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(opened.reader) << opened.message;
    const auto& entries = opened.reader->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(cp1252ToUtf8(entries[0].name.path), flagged);
    // The Unicode path field's name wins over the plain name it stands for.
    EXPECT_EQ(cp1252ToUtf8(entries[1].name.path), "Tatra 603 - \xC4\x8D/x.map");
    EXPECT_EQ(cp1252ToUtf8(entries[2].name.path), "K\xC3\xA4" "fer/Stra\xC3\x9F" "e.map"); // code page 437
    // Windows-1252 bytes read as code page 437, with their Windows-1252 reading kept beside.
    EXPECT_EQ(cp1252ToUtf8(entries[3].name.path), "\xC3\xA8koda/Stra\xE2\x96\x80" "e.map");
    EXPECT_EQ(entries[3].name.windows1252, std::optional<std::string>("\x8Akoda/Stra\xDF" "e.map"));
    EXPECT_EQ(entries[0].name.windows1252, std::nullopt); // a name said to be UTF-8 has no other reading
}

TEST(ArchiveReaderNames, AFileTheDescriptorNamesIsFoundByItsWindows1252Reading) {
    // A real file, so that the view can be rooted at the archive's own top level through an empty
    // package folder.
    const std::string root = std::filesystem::temp_directory_path() / "obrinex-1252-test.zip";
    {
        std::ofstream out(root, std::ios::binary);
        out << zipOf({{"setup.ini", "d"}, {"maps/Stra\xDF" "e.map", "map"}});
    }
    auto opened = ArchiveReader::open(root);
    ASSERT_TRUE(opened.reader) << opened.message;
    PosixFileSystem host;
    host.mapDrive('z', "/");
    const std::string folder = "Z:" + root + "\\";
    ArchiveFileSystem files(host, *opened.reader, folder, "");
    EXPECT_EQ(files.listFiles(folder + "maps").size(), 1u);
    EXPECT_EQ(cp1252ToUtf8(files.listFiles(folder + "maps")[0]), "Stra\xE2\x96\x80" "e.map"); // as read
    // The Windows-1252 reading kept beside the shown name lets the descriptor's spelling find the
    // file, in any case as well.
    EXPECT_TRUE(files.fileExists(folder + "maps\\Stra\xDF" "e.map")); // as the descriptor names it
    EXPECT_TRUE(files.fileExists(folder + "maps\\STRA\xDF" "E.MAP"));
    std::string content;
    EXPECT_EQ(files.readFile(folder + "maps\\Stra\xDF" "e.map", content), 0u);
    EXPECT_EQ(content, "map");
    std::filesystem::remove(root);
}

} // namespace
} // namespace obrinex
