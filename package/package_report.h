// A mod package as its files say: the descriptor and the problems that stop its reading, the
// texts the introduction page shows for line 1, the colour and car variants, the side picture,
// the optional sounds and vehicle table, the readme in each language, and every reason an
// installation would be refused or would miss a file. Reads through the file system it is
// given (a package folder, or a package inside an archive), writes nothing, knows no window.
//
// The wizard calls each part when its start-up and its pages read that file (the descriptor and
// the colours while the window is created, the side picture and the car variants when it shows,
// the optional content when the introduction page is left, the readme at every visit of it);
// readPackage calls them all at once, for the command line.
#pragma once

#include "i18n/language.h"
#include "platform/platform.h"
#include "text/code_pages.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obrinex {

// What the introduction page shows for a descriptor whose line 1 is empty: the car name start-up
// writes, and the design texts of the author and e-mail labels, which it leaves.
inline constexpr std::string_view kNoCarName = "---";
inline constexpr std::string_view kNoAuthor = "[Name]";
inline constexpr std::string_view kNoEmail = "[E-Mail]";

// The optional sounds of the "sounds" folder, in the order they are detected and installed.
inline constexpr std::array<std::string_view, 5> kPackageSoundNames = {"on.wav", "off.wav", "0.wav", "1.wav",
                                                                       "horn.wav"};

// "setup.ini" as start-up reads it.
struct DescriptorReading {
    // What stops start-up's reading of the descriptor, in the order start-up meets it.
    enum class Fault {
        None,
        Unreadable, // the file exists and cannot be read: nothing of it is taken
        Refused,    // a file name that leaves the package, or more map files than fit: the lines
                    // are taken and the page "Fehler" shown first
        Short,      // fewer than three lines: the lines there are shown first
    };

    bool found = false; // "setup.ini" exists as a file
    std::vector<std::string> lines;
    Fault fault = Fault::None;
    // The wizard's error text for the fault (before the error box's full stop).
    std::string faultText;
};

// The package's bytes (its lines, the readme, the file names they give) are read in the system's
// code page `codePage` (text/code_pages.h) into the program's texts.
DescriptorReading readDescriptor(FileSystem& files, const std::string& packageFolder,
                                 unsigned codePage = kWindows1252);

// The side picture "setup.bmp".
struct SidePicture {
    bool present = false;
    // The wizard's error text when it is present and cannot be read or is no Windows bitmap.
    std::string faultText;
};

SidePicture readSidePicture(FileSystem& files, const std::string& packageFolder);

// The file names of the package's "color" (colour variants) and "cars" (car variants) folders, in
// the wizard's order; none when there is no such folder.
std::vector<std::string> colourVariants(FileSystem& files, const std::string& packageFolder);
std::vector<std::string> carVariants(FileSystem& files, const std::string& packageFolder);

// The optional content: those of kPackageSoundNames that the "sounds" folder holds, and whether
// the package carries "tables\vehicles.bin".
struct OptionalContent {
    std::vector<std::string> sounds;
    bool vehiclesBin = false;
    bool any() const { return !sounds.empty() || vehiclesBin; }
};

OptionalContent readOptionalContent(FileQueries& files, const std::string& packageFolder);

// The lines the introduction page shows for the readme's section `section` (a language key):
// the non-empty values of the keys 1 to 100, in order. Nothing when the package has no
// "readme.txt"; one that cannot be read shows no line.
std::optional<std::vector<std::string>> readmeLines(FileSystem& files, const std::string& packageFolder,
                                                    std::string_view section,
                                                    unsigned codePage = kWindows1252);

struct PackageReport {
    // Texts are Windows-1252; problems and warnings are worded as the wizard's boxes show them.
    std::vector<std::string> problems; // empty when installable
    // Those problems that name a file the descriptor names and the package lacks: an
    // installation all the same fails that copy and carries out the rest.
    std::size_t lackedFiles = 0;
    std::vector<std::string> warnings; // errors of start-up that do not stop an installation
    // As the introduction page shows them; the converter fields only with a converter credit.
    std::string car;
    std::string author;
    std::string email;
    std::string converter;
    std::string converterEmail;
    std::string model;
    std::string extraModel;
    std::vector<std::string> maps;
    std::vector<std::string> colours;  // the "color" folder, in the wizard's order
    std::vector<std::string> variants; // the "cars" folder, as the wizard offers them
    std::vector<std::string> sounds;   // of kPackageSoundNames
    bool vehiclesBin = false;
    std::vector<Language> readme; // the languages whose readme section shows a line

    bool installable() const { return problems.empty(); }
    // Whether the wizard's start-up lets the installation run at all.
    bool startable() const { return problems.size() == lackedFiles; }
};

// The whole package at once. `packageFolder`: the folder text with its closing separator.
PackageReport readPackage(FileSystem& files, const std::string& packageFolder,
                          unsigned codePage = kWindows1252);

} // namespace obrinex
