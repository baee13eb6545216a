// The package argument of inspect and install: a package folder, or an archive file whose
// package the host shows as a folder, and the problems that only an archive can have. Reading
// the archive itself is the host's (frontends/cli/posix); this file only decides what it means.
#include "frontends/cli/cli.h"
#include "text/cp1252.h"

#include <algorithm>

namespace obrinex::cli {

namespace {

// The package's report with the archive's own problems among the others.
PackageArgument readPackageArgument(Context& context, std::string folder) {
    PackageArgument package;
    package.folder = std::move(folder);
    PackageReport& report = package.report;
    const auto& archive = context.archive;
    if (archive && !archive->folder) {
        // No package to look at: the archive cannot be read, or holds several.
        report.problems = archive->problems;
        package.archiveProblems = archive->problems;
        return package;
    }
    FileSystem& files = context.host.files();
    if (!archive && !files.directoryExists(package.folder) &&
        !files.fileExists(package.folder.substr(0, package.folder.size() - 1))) {
        // Nothing at that path: said so, rather than that the folder holds no setup.ini. The
        // problems are the program's texts, with the path quoted as they quote paths.
        std::string problem = textOfHostName(tr("The package {1} does not exist."));
        const std::string named = "\"" + package.folder.substr(0, package.folder.size() - 1) + "\"";
        if (const auto place = problem.find("{1}"); place != std::string::npos) {
            problem.replace(place, 3, named);
        }
        report.problems = {problem};
        return package;
    }
    report = readPackage(files, package.folder, context.codePage);
    if (!archive) {
        return package;
    }
    // A file that the descriptor names and that the archive holds only as an entry that is never
    // read is not merely missing: the problem says why it is not there.
    auto refusedAs = [&](const std::string& folderName, const std::string& name, std::size_t line) {
        if (name.empty()) {
            return;
        }
        const std::string path = folderName + "\\" + name;
        auto refused = std::find_if(archive->refused.begin(), archive->refused.end(),
                                    [&](const auto& entry) { return equalNoCase(entry.first, path); });
        if (refused == archive->refused.end()) {
            return;
        }
        const std::string where = ", named in line " + std::to_string(line) + " of setup.ini";
        const std::string problem = path + where + ", " + refused->second + " and is not read.";
        auto lacks = std::find(report.problems.begin(), report.problems.end(),
                               "The package lacks " + path + where + ".");
        if (lacks != report.problems.end()) {
            *lacks = problem;
        } else {
            report.problems.push_back(problem);
        }
        package.archiveProblems.push_back(problem);
    };
    refusedAs("models", report.model, 2);
    refusedAs("models", report.extraModel, 3);
    for (std::size_t i = 0; i < report.maps.size(); ++i) {
        refusedAs("maps", report.maps[i], i + 4);
    }
    return package;
}

} // namespace

PackageArgument packageArgument(Context& context, const std::string& hostPath,
                                const std::optional<std::string>& packageFolder, PackageUse use,
                                const std::optional<std::string>& gameFolder, const UnpackingReport& unpacking) {
    auto folder = context.host.programFolder(hostPath);
    if (!folder) {
        throw UsageError{
            tr("the package folder {1} cannot be used: its full path cannot be made, or a name in it "
               "holds a backslash",
               {context.host.shownHostPath(hostPath)})};
    }
    context.archive =
        context.host.openArchive(hostPath, packageFolder, use == PackageUse::Install, context.codePage,
                                 use == PackageUse::Install ? gameFolder : std::nullopt, unpacking);
    if (!context.archive && packageFolder) {
        throw UsageError{tr("--package-folder chooses a folder inside an archive, and {1} is no archive file",
                            {context.host.shownHostPath(hostPath)})};
    }
    PackageArgument package = readPackageArgument(context, *folder);
    // A file of the package read for its report (the descriptor, the readme) that turned out
    // damaged names the archive as damaged, before any option is judged by what it says.
    if (std::string damage = context.host.archiveDamage();
        !damage.empty() && std::find(package.archiveProblems.begin(), package.archiveProblems.end(),
                                     damage) == package.archiveProblems.end()) {
        package.report.problems.insert(package.report.problems.begin(), damage);
        package.archiveProblems.insert(package.archiveProblems.begin(), damage);
    }
    if (use != PackageUse::Inspect && !package.archiveProblems.empty()) {
        PackageRefused refused;
        Json failures = Json::array();
        for (const std::string& problem : package.archiveProblems) {
            refused.problems.push_back(shownText(context, problem));
            failures.push_back(Json{{"path", ""}, {"reason", shownText(context, problem)}});
        }
        refused.json = Json{{"plan", Json::array()},
                            {"log", Json::array()},
                            {"done", false},
                            {"failures", failures},
                            {"codePage", context.codePage}};
        throw refused;
    }
    return package;
}

void addPackageFolderOption(CLI::App& command, std::optional<std::string>& packageFolder) {
    command
        .add_option_function<std::string>(
            "--package-folder", [&packageFolder](const std::string& path) { packageFolder = path; },
            tr("The package's folder inside an archive that holds several (the one with its setup.ini)"))
        ->type_name(tr("PATH"));
}

} // namespace obrinex::cli
