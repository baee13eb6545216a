/*
 * Checks what the core reads from a package folder: each test lays out files under a fresh
 * temporary folder and passes the core that folder's Windows-style spelling through drive Z. The
 * fixture's files_ is the host file system, except that reads of the paths in refused fail. The
 * parameterised suite pins each descriptor problem to its exact message. The last test ties the
 * command line's texts and sound names to the window layout and the installation tables.
 */
#include "install/plan.h"
#include "package/package_report.h"
#include "platform/posix/posix_files.h"
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

// The host's files, with reading refused for the files named (as a file that another program
// holds open for writing is refused on Windows).
class RefusingFiles : public PosixFileSystem {
  public:
    // Paths are compared as whole strings, so an entry must be spelled exactly as the core passes
    // it, as folder() + "setup.ini" is.
    std::vector<std::string> refused;
    using PosixFileSystem::readFile;
    std::uint32_t readFile(const std::string& path, std::string& content, FileSharing sharing) override {
        if (std::find(refused.begin(), refused.end(), path) != refused.end()) {
            // readPackage turns this code into the "being used by another process" text that the
            // unreadable-descriptor test expects.
            return 32;
        }
        return PosixFileSystem::readFile(path, content, sharing);
    }
};

class PackageReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place and creates a folder unique to this run,
        // so the pattern must be a writable array.
        char pattern[] = "/tmp/obrinex-package-XXXXXX";
        root_ = ::mkdtemp(pattern);
        files_.mapDrive('z', "/");
        fs::create_directories(root_ + "/pkg");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        const fs::path path = root_ + "/pkg/" + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The package's folder text, as the command line hands it to the core.
    std::string folder() {
        // For a root of /tmp/obrinex-package-ab12cd this gives Z:\tmp\obrinex-package-ab12cd\pkg\,
        // with the trailing separator that the core joins file names onto.
        std::string text = "Z:" + root_ + "/pkg/";
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }
    std::vector<std::string> tree() {
        std::vector<std::string> paths;
        // Regular files carry their size and the list is sorted, so two calls compare equal only
        // if nothing under the root was created, removed or resized.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            paths.push_back(entry.path().string() +
                            (entry.is_regular_file() ? ":" + std::to_string(entry.file_size()) : ""));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string root_;
    RefusingFiles files_;
};

std::string manyMaps(int count) {
    std::string text = "Racer, Ann, a\r\ncar.4ds\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        text += "a.map\r\n";
    }
    return text;
}

struct ProblemCase {
    const char* name;
    std::optional<std::string> descriptor; // none: no setup.ini
    std::vector<std::string> problems;
    bool startable; // the wizard's run goes ahead all the same (it fails the missing copies)
};

class PackageProblems : public PackageReportTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(PackageProblems, AreNamedWithTheWizardsOwnMessages) {
    write("models/car.4ds", "M");
    write("maps/a.map", "A");
    if (GetParam().descriptor) {
        write("setup.ini", *GetParam().descriptor);
    }
    // Taken before reading, so the last check shows that reading wrote nothing into the package.
    const auto before = tree();
    const PackageReport report = readPackage(files_, folder());
    EXPECT_EQ(report.problems, GetParam().problems);
    // installable() holds exactly when no problem is listed, while startable() may still hold with
    // problems, as in the MissingFiles cases.
    EXPECT_EQ(report.installable(), GetParam().problems.empty());
    EXPECT_EQ(report.startable(), GetParam().startable);
    EXPECT_EQ(tree(), before);
}

// The bracketed number is the count of lines found, which is the first index the wizard lacks: an
// empty file gives 0, "Racer, Ann, a" gives 1, and an empty second line still counts, giving 2. A
// name outside the folder, or a 101st map, is refused. Missing files are listed line by line but
// leave the run startable. Names match files in any letter case, as CAR.4DS and A.MAP do, and an
// empty map line is passed over.
INSTANTIATE_TEST_SUITE_P(
    Package, PackageProblems,
    ::testing::Values(
        ProblemCase{"Installable", "Racer, Ann, a\r\ncar.4ds\r\n\r\na.map\r\n\r\n", {}, true},
        ProblemCase{"HundredMaps", manyMaps(100), {}, true},
        ProblemCase{"NoDescriptor", std::nullopt, {"The package folder holds no setup.ini."}, false},
        ProblemCase{"EmptyDescriptor", "", {"List index out of bounds (0)"}, false},
        ProblemCase{"OneLine", "Racer, Ann, a", {"List index out of bounds (1)"}, false},
        ProblemCase{"TwoLines", "Racer, Ann, a\r\ncar.4ds\r\n", {"List index out of bounds (2)"}, false},
        ProblemCase{"TwoLinesSecondEmpty", "Racer, Ann, a\r\n\r\n", {"List index out of bounds (2)"}, false},
        ProblemCase{"EmptyLine2",
                    "Racer, Ann, a\r\n\r\n\r\na.map\r\n",
                    {"Line 2 of setup.ini, the model file, is empty."},
                    false},
        // A name that leaves the package is refused before a short descriptor is noticed.
        ProblemCase{"NameLeavesThePackage",
                    "Racer, Ann, a\r\n..\\x.4ds\r\n",
                    {"Line 2 of setup.ini names a file outside the package folder: \"..\\x.4ds\""},
                    false},
        ProblemCase{"MapLeavesThePackage",
                    "Racer, Ann, a\r\ncar.4ds\r\n\r\nmaps\\..\\..\\x.map\r\n",
                    {"Line 4 of setup.ini names a file outside the package folder: \"maps\\..\\..\\x.map\""},
                    false},
        ProblemCase{"TooManyMaps",
                    manyMaps(101),
                    {"setup.ini lists 101 map files; a package can install at most 100 map files."},
                    false},
        ProblemCase{"MissingFiles",
                    "Racer, Ann, a\r\ncar.4ds\r\nextra.4ds\r\na.map\r\nb.map\r\n",
                    {"The package lacks models\\extra.4ds, named in line 3 of setup.ini.",
                     "The package lacks maps\\b.map, named in line 5 of setup.ini."},
                    true},
        ProblemCase{"MissingModelAndEmptyMapLine",
                    "Racer, Ann, a\r\nCAR.4DS\r\nnone.4ds\r\n\r\nA.MAP\r\n",
                    {"The package lacks models\\none.4ds, named in line 3 of setup.ini."},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// The file exists but its read is refused, so readDescriptor keeps found true and takes no line.
// readPackage then reports only the read error, with the file's full Windows path, and car stays
// empty rather than taking the placeholder that an empty line one gives.
TEST_F(PackageReportTest, ADescriptorThatCannotBeReadIsTheWizardsErrorAndNothingElseIsTaken) {
    write("setup.ini", "Racer, Ann, a\r\ncar.4ds\r\n\r\n");
    files_.refused = {folder() + "setup.ini"};
    const DescriptorReading reading = readDescriptor(files_, folder());
    EXPECT_TRUE(reading.found);
    EXPECT_EQ(reading.fault, DescriptorReading::Fault::Unreadable);
    EXPECT_TRUE(reading.lines.empty());

    const PackageReport report = readPackage(files_, folder());
    EXPECT_EQ(report.problems,
              std::vector<std::string>{"Cannot open file \"" + folder() +
                                       "setup.ini\". The process cannot access the file because it is "
                                       "being used by another process."});
    EXPECT_EQ(report.car, "");
}

TEST_F(PackageReportTest, DescriptorFaultsKeepTheLinesTheWizardTakesBeforeItStops) {
    struct Case {
        const char* descriptor;
        DescriptorReading::Fault fault;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Racer, Ann, a\r\ncar.4ds\r\n", DescriptorReading::Fault::Short, {"Racer, Ann, a", "car.4ds"}},
        {"Racer\r\n\\x\r\n\r\n", DescriptorReading::Fault::Refused, {"Racer", "\\x", ""}},
        {"Racer\rcar.4ds\r\r\ra.map\r\n",
         DescriptorReading::Fault::None,
         {"Racer", "car.4ds", "", "", "a.map"}},
    };
    for (const Case& c : cases) {
        write("setup.ini", c.descriptor);
        const DescriptorReading reading = readDescriptor(files_, folder());
        EXPECT_EQ(reading.fault, c.fault) << c.descriptor;
        EXPECT_EQ(reading.lines, c.lines) << c.descriptor;
        EXPECT_EQ(reading.faultText.empty(), c.fault == DescriptorReading::Fault::None) << c.descriptor;
    }
    fs::remove(root_ + "/pkg/setup.ini");
    // A folder named setup.ini takes the file's place and is reported as not found.
    fs::create_directories(root_ + "/pkg/setup.ini");
    EXPECT_FALSE(readDescriptor(files_, folder()).found) << "a folder is no descriptor";
}

TEST_F(PackageReportTest, LineOneGivesTheTextsOfTheIntroductionPage) {
    struct Case {
        const char* line1;
        std::vector<std::string> texts; // car, author, e-mail, converter, converter's e-mail
    };
    // Each field starts two characters after the comma before it, so "Racer,Ann,a" gives "nn" and
    // an empty e-mail. The author splits into author and converter only when text stands on both
    // sides of the separator. The e-mail splits only when the author did. An empty line one gives
    // placeholder texts.
    const Case cases[] = {
        {"Racer, Ann, a", {"Racer", "Ann", "a", "", ""}},
        {"Racer, Ann \xB7 Bob, a \xB7 b", {"Racer", "Ann", "a", "Bob", "b"}},
        {"Racer, Ann \xB7 Bob, a", {"Racer", "Ann", "a", "Bob", ""}},
        {"Racer, Ann \xB7 , a", {"Racer", "Ann \xB7 ", "a", "", ""}},
        {"Racer,  \xB7 Bob, a \xB7 b", {"Racer", " \xB7 Bob", "a \xB7 b", "", ""}},
        {"Racer, Ann, a \xB7 b", {"Racer", "Ann", "a \xB7 b", "", ""}},
        {"Racer,Ann,a", {"Racer", "nn", "", "", ""}},
        {"Racer", {"Racer", "", "", "", ""}},
        {"", {"---", "[Name]", "[E-Mail]", "", ""}},
    };
    write("models/car.4ds", "M");
    for (const Case& c : cases) {
        write("setup.ini", std::string(c.line1) + "\r\ncar.4ds\r\n\r\n");
        const PackageReport report = readPackage(files_, folder());
        EXPECT_TRUE(report.installable()) << c.line1;
        EXPECT_EQ(std::vector<std::string>(
                      {report.car, report.author, report.email, report.converter, report.converterEmail}),
                  c.texts)
            << c.line1;
    }
}

TEST_F(PackageReportTest, ShowsWhatTheIntroductionPageAndTheLaterPagesOffer) {
    // The model keeps the descriptor's spelling Car.4ds although the file is car.4ds, and the maps
    // keep the descriptor's order, b before a.
    write("setup.ini", "Racer, Ann, a\r\nCar.4ds\r\nextra.4ds\r\nb.map\r\na.map\r\n");
    for (const char* name :
         {"models/car.4ds", "models/extra.4ds", "maps/a.map", "maps/b.map", "color/Red.bmp", "color/blue.bmp",
          "color/.hidden", "cars/low.4ds", "cars/High.4ds", "sounds/horn.wav", "sounds/0.wav",
          "sounds/engine.wav", "tables/vehicles.bin"}) {
        write(name, "x");
    }
    fs::create_directories(root_ + "/pkg/color/sub");
    // Only english and francais are offered. deutsch holds only an empty value and Cesky only key
    // 101, and readmeLines also passes over both of these.
    write("readme.txt",
          "[english]\r\n1=Hello\r\n[francais]\r\n7=Salut\r\n[deutsch]\r\n1=\r\n[Cesky]\r\n101=x\r\n");

    const PackageReport report = readPackage(files_, folder());

    EXPECT_TRUE(report.installable());
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(report.model, "Car.4ds");
    EXPECT_EQ(report.extraModel, "extra.4ds");
    EXPECT_EQ(report.maps, std::vector<std::string>({"b.map", "a.map"}));
    EXPECT_EQ(report.colours, std::vector<std::string>({"blue.bmp", "Red.bmp"}));
    EXPECT_EQ(report.variants, std::vector<std::string>({"High.4ds", "low.4ds"}));
    // engine.wav is not among the recognised sound names, so two sounds are offered.
    EXPECT_EQ(report.sounds, std::vector<std::string>({"0.wav", "horn.wav"}));
    EXPECT_TRUE(report.vehiclesBin);
    EXPECT_EQ(report.readme, std::vector<Language>({Language::English, Language::French}));
}

TEST_F(PackageReportTest, WithoutOptionalFoldersNothingIsOffered) {
    write("setup.ini", "Racer, Ann, a\r\ncar.4ds\r\n\r\n");
    write("models/car.4ds", "M");
    write("sounds/engine.wav", "x"); // none of the five names
    write("vehicles.bin", "x");      // not in "tables"
    const PackageReport report = readPackage(files_, folder());
    EXPECT_TRUE(report.installable());
    EXPECT_TRUE(report.colours.empty() && report.variants.empty() && report.sounds.empty() &&
                report.readme.empty());
    EXPECT_FALSE(report.vehiclesBin);
    EXPECT_FALSE(readOptionalContent(files_, folder()).any());
    // A missing readme gives no value at all, whereas an unreadable one gives an empty list.
    EXPECT_EQ(readmeLines(files_, folder(), "deutsch"), std::nullopt);
}

// A side picture that fails ends the window's showing before the car variants are listed, so the
// wizard offers none; the package installs all the same.
TEST_F(PackageReportTest, ASidePictureThatFailsIsAWarningAndHidesTheCarVariants) {
    std::string bitmap = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(8, '\0') +
                         std::string("\x01\0\x18\0", 4) + std::string(24, '\0');
    struct Case {
        const char* what;
        std::optional<std::string> picture;
        bool refused;
        std::vector<std::string> warnings;
    };
    // present follows whether setup.bmp exists, even when it cannot be read or is not valid. Any
    // warning also empties variants, so the single cars/low.4ds is listed only when there is no
    // warning.
    const Case cases[] = {
        {"none", std::nullopt, false, {}},
        {"a bitmap", bitmap, false, {}},
        {"no bitmap", "not a bitmap", false, {"Bitmap image is not valid."}},
        {"a bitmap of 2 colour planes",
         bitmap.substr(0, 26) + '\x02' + bitmap.substr(27),
         false,
         {"Bitmap image is not valid."}},
        {"unreadable",
         bitmap,
         true,
         {"Cannot open file \"" + folder() +
          "setup.bmp\". The process cannot access the file because it is being used by another process."}},
    };
    write("setup.ini", "Racer, Ann, a\r\ncar.4ds\r\n\r\n");
    write("models/car.4ds", "M");
    write("cars/low.4ds", "x");
    for (const Case& c : cases) {
        // Removed first so that a case without a picture does not see the previous case's file.
        fs::remove(root_ + "/pkg/setup.bmp");
        if (c.picture) {
            write("setup.bmp", *c.picture);
        }
        files_.refused =
            c.refused ? std::vector<std::string>{folder() + "setup.bmp"} : std::vector<std::string>{};
        const SidePicture picture = readSidePicture(files_, folder());
        EXPECT_EQ(picture.present, c.picture.has_value()) << c.what;
        const PackageReport report = readPackage(files_, folder());
        EXPECT_TRUE(report.installable()) << c.what;
        EXPECT_EQ(report.warnings, c.warnings) << c.what;
        EXPECT_EQ(report.variants.size(), c.warnings.empty() ? 1u : 0u) << c.what;
    }
    // Shown also when the descriptor is missing, as the wizard shows it.
    fs::remove(root_ + "/pkg/setup.ini");
    // refused still holds setup.bmp from the unreadable case, so the one warning is that read
    // error, reported even though the descriptor is gone.
    EXPECT_EQ(readPackage(files_, folder()).warnings.size(), 1u);
}

TEST_F(PackageReportTest, ReadmeLinesAreTheSectionsValuesInKeyOrder) {
    // Values come back by key (1, 2, 5), not in file order. The empty value of 3, the key 02 and
    // key 101 are passed over, and [English] matches the name english.
    write("readme.txt", "[English]\r\n5=five\r\n2=two\r\n1=one\r\n3=\r\n02=zero two\r\n101=many\r\n");
    EXPECT_EQ(readmeLines(files_, folder(), "english"), std::vector<std::string>({"one", "two", "five"}));
    EXPECT_EQ(readmeLines(files_, folder(), "deutsch"), std::vector<std::string>{});
    files_.refused = {folder() + "readme.txt"};
    EXPECT_EQ(readmeLines(files_, folder(), "english"), std::vector<std::string>{})
        << "a readme that cannot be read shows an empty memo";
}

// The command line reports what the window shows: its design texts and the sounds the run installs.
TEST(PackageLayout, AgreesWithTheWindowAndTheInstallation) {
    // Finds a control's design-time caption on Form1 by name; an unknown name yields a text that
    // no constant equals.
    auto designCaption = [](std::string_view name) {
        for (const ControlSpec& control : formLayout(FormId::Form1)) {
            if (control.name == name) {
                return std::string(control.caption);
            }
        }
        return std::string("(no control)");
    };
    EXPECT_EQ(designCaption("Label19"), kNoAuthor);
    EXPECT_EQ(designCaption("Label21"), kNoEmail);
    // The sounds table and the names list pair up by index, and each file must be its name under
    // sounds\.
    ASSERT_EQ(std::size(kPackageSounds), kPackageSoundNames.size());
    for (std::size_t i = 0; i < kPackageSoundNames.size(); ++i) {
        EXPECT_EQ(kPackageSounds[i].file, "sounds\\" + std::string(kPackageSoundNames[i]));
    }
}

} // namespace
} // namespace obrinex
