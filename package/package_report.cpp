/*
 * Reads a package folder into a PackageReport: the descriptor's lines and faults, the side
 * picture, the colour and car variants, optional sounds and tables, the readme's languages and
 * each checked path that a link leads outside the package. readPackage first wraps the given file
 * system in PackageFiles, so each helper it calls reads through that guard, and it tests setup.ini
 * before anything else. A missing or faulty descriptor stops the report early; a side picture
 * fault is only a warning but keeps the car variants from being listed. The link scan runs last
 * because it checks the names the report already holds.
 */
#include "package/package_report.h"

#include "base/errors.h"
#include "i18n/ini_reader.h"
#include "package/descriptor.h"
#include "package/package_files.h"
#include "text/code_pages.h"
#include "text/cp1252.h"

#include <algorithm>

namespace obrinex {

namespace {

// A file name in the descriptor that could reach outside the package or the game folder would
// let a package read or overwrite any file, and maps beyond the hundred that fit would install
// an incomplete car; such a package is refused whole. The refusal's text, or nothing.
std::optional<std::string> descriptorRefusal(const std::vector<std::string>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!isPackageRelativeName(lines[i])) {
            return "Line " + std::to_string(i + 1) +
                   " of setup.ini names a file outside the package folder: \"" + lines[i] + "\"";
        }
    }
    // With the first map at index 3 and at most 100 maps, 103 lines is the limit; 104 lines are
    // refused as 101 map files.
    if (lines.size() > kFirstMapLine + kMaxMapFiles) {
        const std::size_t mapLines = lines.size() - kFirstMapLine;
        return "setup.ini lists " + std::to_string(mapLines) + " map files; a package can install at most " +
               std::to_string(kMaxMapFiles) + " map files.";
    }
    return std::nullopt;
}

bool isValidBitmap(const std::string& data) {
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(data[at]) |
                                     (static_cast<unsigned char>(data[at + 1]) << 8));
    };
    // Fields are little-endian; offset 14 holds the info header's size.
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    unsigned headerSize = u32(14);
    // A 12-byte core header keeps its plane count at offset 22; any other header needs at least 40
    // bytes, with planes at 26 that must be 1 and the bit count at 28 one of 1, 4, 8, 16, 24 or
    // 32.
    if (headerSize == 12) {
        return u16(22) == 1;
    }
    if (headerSize < 40 || data.size() < 30) {
        return false;
    }
    unsigned bits = u16(28);
    return u16(26) == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

std::string cannotOpen(const std::string& path, std::uint32_t error) {
    return "Cannot open file \"" + path + "\". " + systemErrorMessage(error);
}

std::vector<std::string> listedFolder(FileSystem& files, const std::string& folder) {
    return files.directoryExists(folder) ? files.listFiles(folder) : std::vector<std::string>();
}

// The readme is looked up in its bytes, as the profile functions look it up, and each value is
// then read in the system's code page.
std::vector<std::string> sectionLines(const IniReader& reader, std::string_view section, unsigned codePage) {
    std::vector<std::string> lines;
    // Keys "1" to "100" are all tried, so an empty or absent key leaves a gap instead of ending
    // the list.
    for (int key = 1; key <= 100; ++key) {
        auto line = reader.readString(section, std::to_string(key), "");
        if (!line.empty()) {
            lines.push_back(textOfPackageBytes(line, codePage));
        }
    }
    return lines;
}

// The readme's text, or nothing without a readme; one that cannot be read reads as empty.
std::optional<std::string> readmeText(FileSystem& files, const std::string& packageFolder) {
    const std::string path = packageFolder + "readme.txt";
    if (!files.fileExists(path)) {
        return std::nullopt;
    }
    std::string content;
    // A readme that exists but fails to read counts as present and empty, so it offers no lines
    // rather than being absent.
    if (files.readFile(path, content) != 0) {
        content.clear();
    }
    return content;
}

} // namespace

DescriptorReading readDescriptor(FileSystem& files, const std::string& packageFolder, unsigned codePage) {
    DescriptorReading reading;
    const std::string path = packageFolder + "setup.ini";
    if (!files.fileExists(path)) {
        return reading;
    }
    reading.found = true;
    std::string content;
    // A read error is reported with the system's message for it, and no lines are cut.
    if (auto error = files.readFile(path, content)) {
        reading.fault = DescriptorReading::Fault::Unreadable;
        reading.faultText = cannotOpen(path, error);
        return reading;
    }
    // A NUL ends the text in every code page, and line ends are ASCII: the lines are cut from the
    // bytes and then read.
    reading.lines = splitDescriptorLines(content);
    for (std::string& line : reading.lines) {
        line = textOfPackageBytes(line, codePage);
    }
    // A refusal wins over a short descriptor, and either one leaves the lines filled in the
    // reading.
    if (auto refusal = descriptorRefusal(reading.lines)) {
        reading.fault = DescriptorReading::Fault::Refused;
        reading.faultText = *refusal;
    } else if (reading.lines.size() < kFirstMapLine) {
        // The wizard's list of lines reports the first line it lacks by its index.
        reading.fault = DescriptorReading::Fault::Short;
        reading.faultText = "List index out of bounds (" + std::to_string(reading.lines.size()) + ")";
    }
    return reading;
}

SidePicture readSidePicture(FileSystem& files, const std::string& packageFolder) {
    SidePicture picture;
    const std::string path = packageFolder + "setup.bmp";
    // A missing picture leaves present false and no fault text.
    if (!files.fileExists(path)) {
        return picture;
    }
    picture.present = true;
    std::string data;
    if (auto error = files.readFile(path, data)) {
        picture.faultText = cannotOpen(path, error);
    } else if (!isValidBitmap(data)) {
        picture.faultText = "Bitmap image is not valid";
    }
    return picture;
}

std::vector<std::string> colourVariants(FileSystem& files, const std::string& packageFolder) {
    return listedFolder(files, packageFolder + "color");
}

std::vector<std::string> carVariants(FileSystem& files, const std::string& packageFolder) {
    return listedFolder(files, packageFolder + "cars");
}

OptionalContent readOptionalContent(FileQueries& files, const std::string& packageFolder) {
    OptionalContent content;
    // Each expected sound name is checked only when the sounds folder exists; vehicles.bin is
    // checked whatever the folders hold.
    if (files.directoryExists(packageFolder + "sounds")) {
        for (std::string_view name : kPackageSoundNames) {
            if (files.fileExists(packageFolder + "sounds\\" + std::string(name))) {
                content.sounds.emplace_back(name);
            }
        }
    }
    content.vehiclesBin = files.fileExists(packageFolder + "tables\\vehicles.bin");
    return content;
}

std::optional<std::vector<std::string>> readmeLines(FileSystem& files, const std::string& packageFolder,
                                                    std::string_view section, unsigned codePage) {
    auto text = readmeText(files, packageFolder);
    if (!text) {
        return std::nullopt;
    }
    // Without readme.txt the result is nullopt, which differs from a readme whose section has no
    // lines.
    return sectionLines(IniReader(std::move(*text)), section, codePage);
}

namespace {

// The package's problems for each of its files that a link leads outside it, which is never read;
// a folder that leads outside stands for the files in it.
void linksLeadingOutside(PackageFiles& package, const std::string& packageFolder, PackageReport& report) {
    std::vector<std::string> outside;
    const auto leads = [&](const std::string& relative, const std::string& where) {
        // A path below a folder already reported, matched by case-insensitive prefix with a
        // backslash after it, is not reported again; folders are checked first, so a linked maps
        // folder stands for every map named in it.
        const bool inReported = std::any_of(outside.begin(), outside.end(), [&](const std::string& folder) {
            return relative.size() > folder.size() &&
                   equalNoCase(relative.substr(0, folder.size()), folder) && relative[folder.size()] == '\\';
        });
        // An empty relative path is how the callers pass an empty model or map name, so it is
        // skipped.
        if (relative.empty() || inReported || !package.leavesPackage(packageFolder + relative)) {
            return;
        }
        outside.push_back(relative);
        report.problems.push_back(relative + where + (where.empty() ? "" : ",") +
                                  " is a link that leads outside the package and is not read.");
    };
    for (const char* folder : {"models", "maps", "color", "cars", "sounds", "tables"}) {
        leads(folder, "");
    }
    for (const char* file : {"readme.txt", "setup.bmp", "tables\\vehicles.bin"}) {
        leads(file, "");
    }
    const auto named = [](std::size_t line) { return ", named in line " + std::to_string(line) + " of setup.ini"; };
    leads(report.model.empty() ? "" : "models\\" + report.model, named(2));
    leads(report.extraModel.empty() ? "" : "models\\" + report.extraModel, named(3));
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        leads(report.maps[i].empty() ? "" : "maps\\" + report.maps[i], named(i + kFirstMapLine + 1));
    }
    for (const std::string& colour : report.colours) {
        leads("color\\" + colour, "");
    }
    for (const std::string& variant : report.variants) {
        leads("cars\\" + variant, "");
    }
    for (std::string_view sound : kPackageSoundNames) {
        leads("sounds\\" + std::string(sound), "");
    }
}

} // namespace

PackageReport readPackage(FileSystem& packageFiles, const std::string& packageFolder, unsigned codePage) {
    PackageReport report;
    // Whoever asks, nothing that a link leads outside the package is read.
    PackageFiles files(packageFiles, packageFolder);
    // Tested here because readDescriptor would only report setup.ini as unreadable; this names the
    // link instead.
    if (files.leavesPackage(packageFolder + "setup.ini")) {
        report.problems.push_back("setup.ini is a link that leads outside the package and is not read.");
        return report;
    }
    const DescriptorReading descriptor = readDescriptor(files, packageFolder, codePage);
    // The side picture is read when the window shows, whatever became of the descriptor; a
    // damaged one ends the showing before the car variants are offered.
    const SidePicture picture = readSidePicture(files, packageFolder);
    if (!picture.faultText.empty()) {
        report.warnings.push_back(errorBoxText(picture.faultText));
    }
    // A missing descriptor ends the report after the picture warning, so that warning still shows.
    if (!descriptor.found) {
        report.problems.push_back("The package folder holds no setup.ini.");
        return report;
    }
    if (descriptor.fault != DescriptorReading::Fault::None) {
        report.problems.push_back(errorBoxText(descriptor.faultText));
        return report;
    }
    const std::vector<std::string>& lines = descriptor.lines;
    // Past the fault checks the descriptor has at least three lines, so indexes 0 to 2 are in
    // range; an empty model line is a problem but reading goes on.
    if (lines[1].empty()) {
        report.problems.push_back("Line 2 of setup.ini, the model file, is empty.");
    }

    if (lines[0].empty()) {
        report.car = kNoCarName;
        report.author = kNoAuthor;
        report.email = kNoEmail;
    } else {
        Line1Fields fields = cutLine1(lines[0]);
        report.car = std::move(fields.carName);
        report.author = std::move(fields.authorField);
        report.email = std::move(fields.emailField);
    }
    // Only when the author field splits into both an author and a converter are author and e-mail
    // replaced; otherwise they stay as cut.
    if (auto credit = converterCredit(report.author, report.email)) {
        report.author = credit->author;
        report.email = credit->authorEmail;
        report.converter = credit->converter;
        report.converterEmail = credit->converterEmail;
    }
    report.model = lines[1];
    report.extraModel = lines[2];
    report.maps.assign(lines.begin() + kFirstMapLine, lines.end());

    auto lacks = [&](const std::string& folder, const std::string& name, std::size_t line) {
        // Empty names are skipped, so an empty extra model line asks for no file.
        if (!name.empty() && !files.fileExists(packageFolder + folder + "\\" + name)) {
            report.problems.push_back("The package lacks " + folder + "\\" + name + ", named in line " +
                                      std::to_string(line) + " of setup.ini.");
            ++report.lackedFiles;
        }
    };
    lacks("models", report.model, 2);
    lacks("models", report.extraModel, 3);
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        lacks("maps", report.maps[i], i + kFirstMapLine + 1);
    }

    report.colours = colourVariants(files, packageFolder);
    if (picture.faultText.empty()) {
        report.variants = carVariants(files, packageFolder);
    }
    OptionalContent optional = readOptionalContent(files, packageFolder);
    report.sounds = std::move(optional.sounds);
    report.vehiclesBin = optional.vehiclesBin;
    if (auto text = readmeText(files, packageFolder)) {
        const IniReader reader(std::move(*text));
        // A language is listed when its section has at least one non-empty line among keys 1 to
        // 100.
        for (Language language : kLanguages) {
            if (!sectionLines(reader, languageKey(language), codePage).empty()) {
                report.readme.push_back(language);
            }
        }
    }
    // Runs last because it reads the model, maps, colours and variants filled in above.
    linksLeadingOutside(files, packageFolder, report);
    return report;
}

} // namespace obrinex
