/*
 * Runs the wizard headless over a package folder with no game folder, and reads the results of
 * start-up from the main window: captions, list lines and file lists. It sorts error boxes into
 * problems or warnings, checks that each file setup.ini names exists, lists the sounds present,
 * names links that lead out of the package, and finally collects the languages whose readme shows.
 * It returns early when setup.ini is missing or an error during window creation stopped the
 * reading.
 */
#include "session/package_report.h"

#include "app/main_window.h"
#include "install/plan.h"
#include "package/package_files.h"
#include "session/headless_wizard.h"
#include "text/cp1252.h"

#include <algorithm>

namespace obrinex {

namespace {

// The language page's option button of each language.

} // namespace

PackageReport inspectPackage(FileSystem& hostFiles, const std::string& packageFolder) {
    PackageReport report;
    // An empty game folder gives no registry record, so nothing outside the package is reached.
    HeadlessWizard wizard(hostFiles, packageFolder, "");
    // Every check below goes through the wizard's confined file system, not through hostFiles
    // directly.
    FileSystem& files = wizard.files();
    wizard.start();
    MainWindow& window = wizard.window();
    const InstallerState& state = window.state();
    const auto& lines = window.listBox1.items();

    // An error while the window is created stops the descriptor's reading; one while it is
    // shown (a damaged side picture) leaves the package installable.
    for (const ShownBox& box : wizard.boxes()) {
        if (box.kind == BoxKind::Error) {
            (box.duringCreation ? report.problems : report.warnings).push_back(box.text);
        }
    }
    // Checked after the boxes, so a missing file reports the start-up errors as well.
    if (!files.fileExists(packageFolder + "setup.ini")) {
        report.problems.push_back("The package folder holds no setup.ini.");
        return report;
    }
    if (!report.problems.empty()) {
        return report;
    }
    if (lines.size() >= 2 && lines[1].empty()) {
        report.problems.push_back("Line 2 of setup.ini, the model file, is empty.");
    }

    report.car = window.label6.caption();
    report.author = window.label19.caption();
    report.email = window.label21.caption();
    if (window.label35.visible()) {
        report.converter = window.label35.caption();
        report.converterEmail = window.label36.caption();
    }
    report.model = lines.size() > 1 ? lines[1] : "";
    report.extraModel = lines.size() > 2 ? lines[2] : "";
    for (int i = 0; i + 3 < state.SetupLineCount; ++i) {
        report.maps.push_back(state.MapFiles[static_cast<std::size_t>(i)]);
    }
    report.colours = window.fileListBox1.items();
    report.variants = window.fileListBox2.items();

    // An empty name is skipped. Each missing file adds a problem and raises lackedFiles.
    auto lacks = [&](const std::string& folder, const std::string& name, std::size_t line) {
        if (!name.empty() && !files.fileExists(packageFolder + folder + "\\" + name)) {
            report.problems.push_back("The package lacks " + folder + "\\" + name + ", named in line " +
                                      std::to_string(line) + " of setup.ini.");
            ++report.lackedFiles;
        }
    };
    lacks("models", report.model, 2);
    lacks("models", report.extraModel, 3);
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        lacks("maps", report.maps[i], i + 4);
    }

    for (const PackageSound& sound : kPackageSounds) {
        if (files.fileExists(packageFolder + sound.file)) {
            report.sounds.push_back(std::string(sound.file).substr(std::string("sounds\\").size()));
        }
    }
    report.vehiclesBin = files.fileExists(packageFolder + "tables\\vehicles.bin");

    // What a link leads outside the package is never read; the package names each such file
    // rather than taking it for missing or installing it.
    PackageFiles package(files, packageFolder);
    std::vector<std::string> outside;
    const auto leads = [&](const std::string& relative, const std::string& where) {
        // A path inside a folder already reported is skipped: once "models" is reported,
        // "models\car" is not.
        const bool inReported = std::any_of(outside.begin(), outside.end(), [&](const std::string& folder) {
            return relative.size() > folder.size() &&
                   equalNoCase(relative.substr(0, folder.size()), folder) && relative[folder.size()] == '\\';
        });
        if (relative.empty() || inReported || !package.leavesPackage(packageFolder + relative)) {
            return;
        }
        outside.push_back(relative);
        report.problems.push_back(relative + where + (where.empty() ? "" : ",") +
                                  " is a link that leads outside the package and is not read.");
    };
    // Folders go first, so when a whole folder leads out, the files inside it are not reported
    // again.
    for (const char* folder : {"models", "maps", "color", "cars", "sounds", "tables"}) {
        leads(folder, "");
    }
    for (const char* file : {"setup.ini", "readme.txt", "setup.bmp", "tables\\vehicles.bin"}) {
        leads(file, "");
    }
    const auto named = [](std::size_t line) {
        return ", named in line " + std::to_string(line) + " of setup.ini";
    };
    if (!report.model.empty()) {
        leads("models\\" + report.model, named(2));
    }
    if (!report.extraModel.empty()) {
        leads("models\\" + report.extraModel, named(3));
    }
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        leads("maps\\" + report.maps[i], named(i + 4));
    }
    for (const std::string& colour : report.colours) {
        leads("color\\" + colour, "");
    }
    for (const std::string& variant : report.variants) {
        leads("cars\\" + variant, "");
    }
    for (const PackageSound& sound : kPackageSounds) {
        leads(sound.file, "");
    }

    // The readme as the introduction page shows it in each language.
    for (Language language : kLanguages) {
        // Each pass chooses the language and then clicks Button2. A language counts as having a
        // readme when memo1 then holds lines.
        wizard.chooseLanguage(language);
        wizard.click("Button2");
        if (!window.memo1.lines().empty()) {
            report.readme.push_back(language);
        }
    }
    return report;
}

} // namespace obrinex
