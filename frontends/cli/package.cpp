// obrinex inspect: the package's report (what the wizard's start-up makes of it), and whether
// it installs.
#include "frontends/cli/cli.h"
#include "package/package_report.h"

#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

// package is the required positional argument; packageFolder chooses a folder inside an archive,
// and codePage overrides the chosen code page.
struct InspectOptions {
    std::string package;
    std::optional<std::string> packageFolder;
    bool json = false;
    std::optional<unsigned> codePage;
};

// Joins with ", " and gives the translated "none" for an empty list; empty names add nothing, so
// {"", "a"} gives "a" and {""} gives "none".
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out += (out.empty() ? "" : ", ") + name;
    }
    return out.empty() ? tr("none") : out;
}

// Prints labelled report lines and then the verdict; the problems are listed only when the package
// cannot be installed.
void printText(Context& context, const PackageReport& report) {
    std::ostream& out = context.out;
    std::vector<std::string> readme;
    for (Language language : report.readme) {
        // Readme languages are shown by their keys from languageKey, not by names.
        readme.emplace_back(languageKey(language));
    }
    // The package's own names are Windows-1252; the lines are UTF-8.
    const auto utf8 = [](const std::vector<std::string>& names) {
        std::vector<std::string> converted;
        for (const std::string& name : names) {
            converted.push_back(cp1252ToUtf8(name));
        }
        return converted;
    };
    // Reads "car, by author <email>", with ", converted by …" appended only when a converter is
    // named.
    std::string credit = tr("{1}, by {2} <{3}>", {cp1252ToUtf8(report.car), cp1252ToUtf8(report.author),
                                                  cp1252ToUtf8(report.email)});
    if (!report.converter.empty()) {
        credit += tr(", converted by {1} <{2}>",
                     {cp1252ToUtf8(report.converter), cp1252ToUtf8(report.converterEmail)});
    }
    // The array's order is the order of the printed lines; the further model is added only when
    // there is one.
    const std::pair<std::string, std::string> lines[] = {
        {tr("Car"), credit},
        {tr("Model"),
         cp1252ToUtf8(report.model) +
             (report.extraModel.empty() ? "" : tr(", further model {1}", {cp1252ToUtf8(report.extraModel)}))},
        {tr("Maps"), listed(utf8(report.maps))},
        {tr("Colours"), listed(utf8(report.colours))},
        {tr("Variants"), listed(utf8(report.variants))},
        {tr("Sounds"), listed(utf8(report.sounds))},
        {tr("Vehicle table"), report.vehiclesBin ? tr("yes") : tr("no")},
        {tr("Readme"), listed(readme)},
    };
    // When the report has neither a car nor a model, nothing descriptive was read, so only the
    // verdict and the problems are printed.
    if (!report.car.empty() || !report.model.empty()) {
        for (const auto& [label, value] : lines) {
            out << label << ": " << value << '\n';
        }
    }
    if (report.installable()) {
        out << tr("The package can be installed.") << '\n';
        return;
    }
    out << tr("The package cannot be installed:") << '\n';
    for (const std::string& problem : report.problems) {
        // Each problem is indented two spaces and passed through shownText.
        out << "  " << shownText(context, problem) << '\n';
    }
}

// Exits with kDone when the package installs and kProblems otherwise, in text and JSON alike.
int runInspect(Context& context, const InspectOptions& options) {
    // No game folder is named: the host's code page.
    chooseCodePage(context, options.codePage, nullptr);
    // With PackageUse::Inspect, packageArgument throws no PackageRefused for archive problems;
    // they stay among the report's problems, so inspect reports them instead of stopping. It can
    // still throw UsageError for an unusable path or a misused --package-folder.
    const PackageReport report =
        packageArgument(context, options.package, options.packageFolder, PackageUse::Inspect).report;
    // packageArgument has just set context.archive; it stays empty when the argument is a plain
    // folder.
    const auto& archive = context.archive;
    // Warnings go to standard error in both modes, so the JSON on standard output stays one
    // object.
    for (const std::string& warning : report.warnings) {
        context.err << "obrinex: " << tr("warning: {1}", {shownText(context, warning)}) << '\n';
    }
    if (options.json) {
        Json readme = Json::array();
        for (Language language : report.readme) {
            readme.push_back(std::string(languageKey(language)));
        }
        // archive and packageFolder are null for a plain folder or when unknown; codePage is the
        // one chooseCodePage settled on.
        printJson(context.out,
                  Json{{"installable", report.installable()},
                       {"problems", shownTexts(context, report.problems)},
                       {"car", jsonText(report.car)},
                       {"author", jsonText(report.author)},
                       {"email", jsonText(report.email)},
                       {"converter", jsonText(report.converter)},
                       {"converterEmail", jsonText(report.converterEmail)},
                       {"model", jsonText(report.model)},
                       {"extraModel", jsonText(report.extraModel)},
                       {"maps", jsonTexts(report.maps)},
                       {"colours", jsonTexts(report.colours)},
                       {"variants", jsonTexts(report.variants)},
                       {"sounds", jsonTexts(report.sounds)},
                       {"vehiclesBin", report.vehiclesBin},
                       {"readme", readme},
                       {"warnings", shownTexts(context, report.warnings)},
                       {"archive", archive && archive->kind ? Json(*archive->kind) : Json()},
                       {"packageFolder", archive && archive->folder ? Json(*archive->folder) : Json()},
                       {"codePage", context.codePage}});
    } else {
        if (archive) {
            // An archive of unknown kind reads "unreadable", and an empty folder means the package
            // sits at the archive's root.
            context.out << tr("Archive: {1}", {archive->kind.value_or(tr("unreadable"))});
            if (archive->folder) {
                context.out << (archive->folder->empty() ? tr(", package folder at its root")
                                                         : tr(", package folder {1}", {*archive->folder}));
            }
            context.out << '\n';
        }
        printText(context, report);
    }
    return report.installable() ? kDone : kProblems;
}

} // namespace

Command addInspectCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<InspectOptions>();
    CLI::App* command = app.add_subcommand(
        "inspect",
        tr("Reads a package folder as the wizard's start-up does and says whether it can be installed"));
    // Because it is required, CLI11 rejects a missing PACKAGE with "PACKAGE is required", which
    // parseErrorText turns into the player's language.
    command
        ->add_option("PACKAGE", options->package,
                     tr("The package folder (the one that holds setup.ini), or an archive file of it "
                        "(ZIP, 7z, RAR, tar)"))
        ->required()
        ->type_name(tr("PACKAGE"));
    addPackageFolderOption(*command, options->packageFolder);
    addCodePageOption(*command, options->codePage);
    addJsonFlag(*command, options->json);
    command->footer(
        tr("Exit status 0 when the package can be installed, 1 when not (the problems are listed).\n\n"
           "Example:\n  obrinex inspect ~/Downloads/racer.zip   the car, its files, and whether it installs\n"
           "                                         (the same for the package's folder)"));
    // The closure holds the shared options, so the values parsed into them are still there when
    // the command runs.
    return {command, [&context, options] { return runInspect(context, *options); }};
}

} // namespace obrinex::cli
