// --car of install and restore: a catalogue row by its number, or by its text in any of the four
// languages (without regard to case or to blanks around it).
#include "catalogue/catalogue.h"
#include "catalogue/target_files.h"
#include "frontends/cli/cli.h"
#include "text/cp1252.h"

#include <cctype>
#include <set>
#include <sstream>

namespace obrinex::cli {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The catalogue's language that goes with the player's.
Language catalogueLanguageOf(Language language) {
    return language;
}

// Car rows whose text in some language holds every word of `given` (lower-case, Windows-1252),
// each with that text; the player's language first.
std::vector<std::pair<int, std::string>> suggestions(const std::string& given) {
    std::vector<std::string> words;
    std::istringstream split(given);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    std::vector<Language> languages = {catalogueLanguageOf(textLanguage())};
    for (Language language : kLanguages) {
        if (language != languages.front()) {
            languages.push_back(language);
        }
    }
    std::vector<std::pair<int, std::string>> found;
    for (int row = 0; row < kCatalogueRowCount && !words.empty(); ++row) {
        if (!isCarRow(row)) {
            continue;
        }
        for (Language language : languages) {
            const std::string& text = catalogueRows(language)[static_cast<std::size_t>(row)];
            const std::string lower = lowerCp1252(text);
            bool all = true;
            for (const std::string& word : words) {
                all = all && lower.find(word) != std::string::npos;
            }
            if (all) {
                found.emplace_back(row, text);
                break;
            }
        }
    }
    return found;
}

} // namespace

int carRowArgument(const std::string& argument) {
    const std::string given = trimmed(argument);
    if (!given.empty() && given.size() <= 3 && std::all_of(given.begin(), given.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        const int row = std::stoi(given);
        if (row < kCatalogueRowCount) {
            return row;
        }
    }
    if (!given.empty() && std::all_of(given.begin(), given.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        throw UsageError{tr("--car: there is no row {1}; the catalogue's rows are 0 to 207", {given})};
    }
    const std::string text = textOfHostName(given);
    std::set<int> named, cars;
    for (Language language : kLanguages) {
        const auto& rows = catalogueRows(language);
        for (int row = 0; row < kCatalogueRowCount; ++row) {
            if (equalNoCase(trimmed(rows[static_cast<std::size_t>(row)]), text)) {
                named.insert(row);
                if (isCarRow(row)) {
                    cars.insert(row);
                }
            }
        }
    }
    if (cars.size() == 1) {
        return *cars.begin();
    }
    std::string message;
    if (cars.size() > 1) {
        std::string list;
        for (int row : cars) {
            list += (list.empty() ? "" : ", ") + std::to_string(row);
        }
        message = tr("--car: \"{1}\" names several car rows ({2}); give the row's number", {given, list});
    } else if (!named.empty()) {
        message = tr("--car: \"{1}\" is a header or blank row of the catalogue, not a car", {given});
    } else {
        message = tr("--car: \"{1}\" names no car of the catalogue ('obrinex cars' lists them)", {given});
    }
    const auto similar = suggestions(lowerCp1252(text));
    if (!similar.empty() && cars.size() <= 1) {
        constexpr std::size_t kShown = 8;
        std::string list;
        for (std::size_t i = 0; i < similar.size() && i < kShown; ++i) {
            list += (list.empty() ? "" : "; ") + std::to_string(similar[i].first) + " " +
                    cp1252ToUtf8(similar[i].second);
        }
        if (similar.size() > kShown) {
            list += "; ...";
        }
        message += "; " + tr("did you mean: {1}", {list});
    }
    throw UsageError{message};
}

std::vector<int> carRowsArgument(const std::vector<std::string>& given) {
    std::vector<int> rows;
    for (const std::string& car : given) {
        rows.push_back(carRowArgument(car));
    }
    return rows;
}

CLI::Option* addCarOption(CLI::App& command, std::vector<std::string>& cars, const std::string& help) {
    // Rows are resolved after parsing, so that a name that is no row is a usage error of our own.
    // One value each time: "[--Bolt Ace--]" is a row's text, not a list of values.
    return command.add_option("--car", cars, help)->type_name(tr("ROW"))->allow_extra_args(false);
}

CLI::Validator catalogueLanguageCheck() {
    return CLI::Validator(
        [](std::string& value) {
            for (Language language : kLanguages) {
                if (languageKey(language) == value) {
                    return std::string();
                }
            }
            return tr("{1} is none of deutsch, english, cesky, francais", {value});
        },
        // As CLI11 describes a fixed list: --help shows it, and the completions offer it.
        "{deutsch,english,cesky,francais}");
}

} // namespace obrinex::cli
