// Any bytes as a downloaded package archive: opened with the archive view, listed, its package
// folder found and checked as the command line does, the package report built over it, and every
// file that an installation's plan copies read to its end (into memory, not onto a disk). Nothing
// may crash, read outside a buffer, leak, or keep more in memory than the reader's budget.
#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "catalogue/target_files.h"
#include "install/plan.h"
#include "platform/posix/posix_files.h"
#include "package/package_report.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace obrinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto opened = ArchiveReader::open(memoryInput(std::string(reinterpret_cast<const char*>(data), size)));
    if (!opened.reader) {
        return 0;
    }
    ArchiveReader& archive = *opened.reader;
    std::vector<std::string> paths;
    for (const ArchiveEntry& entry : archive.entries()) {
        refusalOf(entry);
        if (entry.kind == EntryKind::File && !refusalOf(entry)) {
            paths.push_back(entry.name.path);
        }
    }
    const PackageFolders found = findPackageFolders(paths);
    const std::string chosen = found.folders.empty() ? "" : found.folders.front();
    const std::string prefix = chosen.empty() ? "" : entryKey(chosen) + "/";
    std::vector<const ArchiveEntry*> package;
    for (const ArchiveEntry& entry : archive.entries()) {
        if (entry.kind == EntryKind::File && entryKey(entry.name.path).starts_with(prefix)) {
            package.push_back(&entry);
        }
    }
    if (!archive.verify(package).empty()) {
        return 0;
    }

    // The host underneath holds nothing: every path outside the archive names no file.
    PosixFileSystem host;
    host.mapDrive('z', "/nonexistent-obrinex-fuzz");
    const std::string folder = "Z:\\package.archive\\";
    ArchiveFileSystem files(host, archive, folder, chosen);
    const PackageReport report = readPackage(files, folder);
    if (!report.startable()) {
        return 0;
    }

    InstallChoices choices;
    choices.packageDir = folder;
    choices.gameDir = "Z:\\game\\";
    choices.sourceModel = report.variants.empty() ? "models\\" + report.model : "cars\\" + report.variants.back();
    choices.sourceExtraModel = report.extraModel.empty() ? std::string() : "models\\" + report.extraModel;
    choices.maps = report.maps;
    choices.cars = carRows({5, 6});
    lookupTargetFiles(choices.cars.back().row, choices.names);
    if (!report.colours.empty()) {
        choices.colour = ColourChoice::File;
        choices.colourFile = report.colours.front();
    }
    choices.installSounds = true;
    choices.installVehicles = true;
    const InstallPlan plan = planInstallation(choices, files);
    std::vector<char> buffer(std::size_t{1} << 16);
    for (const PlanStep& step : plan.steps) {
        if (step.action != PlanStep::Action::Copy || step.from.root != PlanRoot::Package) {
            continue;
        }
        auto stream = files.openFile(plan.path(step.from));
        if (!stream) {
            continue;
        }
        for (;;) {
            std::uint32_t error = 0;
            if (stream->read(buffer.data(), buffer.size(), error) == 0) {
                break;
            }
        }
    }
    return 0;
}
