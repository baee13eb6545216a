// obrinex cars: the catalogue in one language, with the game's file names of every row.
#include "catalogue/catalogue.h"
#include "catalogue/target_files.h"
#include "frontends/cli/cli.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

// Shared through a shared_ptr by the parser's bindings and the run closure; `languageGiven` tells
// an explicit --lang from the default, which only --names needs, as it otherwise follows the
// player's language.
struct CarsOptions {
    std::string language = "deutsch";
    bool languageGiven = false;
    bool json = false;
    bool names = false;
};

Language languageOf(const std::string& key) {
    for (Language language : kLanguages) {
        if (languageKey(language) == key) {
            return language;
        }
    }
    // A key that matches no language's key gives German.
    return Language::German;
}

// The texts of the car rows, one a line (UTF-8, without blanks around them), for the shells'
// completions: in the player's language unless --lang is given.
int printNames(Context& context, const CarsOptions& options) {
    const auto& rows = catalogueRows(options.languageGiven ? languageOf(options.language) : textLanguage());
    for (int row = 0; row < kCatalogueRowCount; ++row) {
        if (!isCarRow(row)) {
            continue;
        }
        std::string text = cp1252ToUtf8(rows[static_cast<std::size_t>(row)]);
        // Trailing blanks are cut after the conversion, as a blank is one byte in both encodings;
        // an all-blank text becomes empty, since npos + 1 wraps to 0.
        text.erase(text.find_last_not_of(' ') + 1);
        context.out << text << '\n';
    }
    return kDone;
}

int runCars(Context& context, const CarsOptions& options) {
    if (options.names) {
        return printNames(context, options);
    }
    const auto& rows = catalogueRows(languageOf(options.language));
    Json cars = Json::array();
    // The width is taken over every row, header and blank rows too, so the model columns of all
    // car rows start in the same column.
    std::size_t width = 0;
    for (const std::string& text : rows) {
        width = std::max(width, text.size());
    }
    for (int row = 0; row < kCatalogueRowCount; ++row) {
        TargetFileSet files;
        // Here a row counts as a car when it has a first model file, both for "isCar" and for
        // whether the listing shows files; the listing prints header and blank rows as well.
        lookupTargetFiles(row, files);
        const std::string& text = rows[static_cast<std::size_t>(row)];
        const std::vector<std::string> models = {files.TargetModel1, files.TargetModel2, files.TargetModel3};
        const std::vector<std::string> sounds = {files.TargetSoundOn, files.TargetSoundOff,
                                                 files.TargetSound0, files.TargetSound1, files.TargetHorn};
        if (options.json) {
            // In JSON mode nothing is printed per row; the rows are collected and printed once at
            // the end as a single object with the language.
            cars.push_back(Json{{"row", row},
                                {"text", jsonText(text)},
                                {"isCar", !files.TargetModel1.empty()},
                                {"models", jsonTexts(models)},
                                {"sounds", jsonTexts(sounds)}});
            continue;
        }
        // Widths count the code page's one byte per character, before the conversion.
        std::string line = std::string(row < 10    ? 2
                                       : row < 100 ? 1
                                                   : 0,
                                       ' ') +
                           std::to_string(row) + "  " + text;
        if (!files.TargetModel1.empty()) {
            // The padding is the gap to the widest text plus two blanks, e.g. width 30 and a
            // 12-byte text give 20 blanks.
            line += std::string(width - text.size() + 2, ' ');
            for (const std::string& model : models) {
                line += model.empty() ? "" : model + "  ";
            }
            // The first model is never empty here, so at least one "  " was appended and this
            // removes the separator after the last model.
            line.resize(line.size() - 2);
        }
        context.out << cp1252ToUtf8(line) << '\n';
    }
    if (options.json) {
        printJson(context.out, Json{{"language", options.language}, {"cars", cars}});
    }
    return kDone;
}

} // namespace

Command addCarsCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<CarsOptions>();
    CLI::App* command = app.add_subcommand(
        "cars", tr("The catalogue: the 208 rows a car can replace, with the game's file names"));
    command->add_option("--lang", options->language, tr("The language of the rows (default deutsch)"))
        ->check(catalogueLanguageCheck())
        ->type_name(tr("LANG"))
        ->each([options](const std::string&) { options->languageGiven = true; });
    addJsonFlag(*command, options->json);
    command->add_flag("--names", options->names, "The car rows' texts, one a line, for the completions")
        ->group("");
    command->footer(
        tr("Example:\n  obrinex cars --lang english     the rows in English; a row's number or text "
           "is what --car takes"));
    // The run closure holds `options` by shared pointer so the parsed values outlive this
    // function; `context` is captured by reference.
    return {command, [&context, options] { return runCars(context, *options); }};
}

} // namespace obrinex::cli
