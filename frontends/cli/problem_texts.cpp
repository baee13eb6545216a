// The problems that the package's report and the archive reader state (Windows-1252, English, as
// the wizard's core writes them), in the player's language: matched by their English form, with
// what varies in them carried over.
#include "frontends/cli/cli.h"
#include "text/cp1252.h"

#include <regex>

namespace obrinex::cli {

std::string translatedProblem(const std::string& text) {
    struct Known {
        std::regex english;
        std::string_view translatable;
    };
    // The first that matches the whole text; the places are its groups in order.
    static const Known known[] = {
        {std::regex("The package lacks (.+), named in line ([0-9]+) of setup\\.ini\\."),
         noop("The package lacks {1}, named in line {2} of setup.ini.")},
        {std::regex("The package folder holds no setup\\.ini\\."),
         noop("The package folder holds no setup.ini.")},
        {std::regex("Line 2 of setup\\.ini, the model file, is empty\\."),
         noop("Line 2 of setup.ini, the model file, is empty.")},
        {std::regex("setup\\.ini is a link that leads outside the package and is not read\\."),
         noop("setup.ini is a link that leads outside the package and is not read.")},
        {std::regex(
             "(.+), named in line ([0-9]+) of setup\\.ini, is a link that leads outside the package and is "
             "not read\\."),
         noop("{1}, named in line {2} of setup.ini, is a link that leads outside the package and is not "
              "read.")},
        {std::regex("(.+) is a link that leads outside the package and is not read\\."),
         noop("{1} is a link that leads outside the package and is not read.")},
        {std::regex("(.+), named in line ([0-9]+) of setup\\.ini, (.+) and is not read\\."),
         noop("{1}, named in line {2} of setup.ini, {3} and is not read.")},
        {std::regex("The archive (\".+\") is damaged: (.+)\\."), noop("The archive {1} is damaged: {2}.")},
        {std::regex(
             "The file (\".+\") is no archive that obrinex reads \\(ZIP, 7z, RAR, tar\\), or a damaged one: "
             "(.+)\\."),
         noop("The file {1} is no archive that obrinex reads (ZIP, 7z, RAR, tar), or a damaged one: {2}.")},
        // The game folder's lock held by another run (ledger/game_folder_lock.cpp), with what the
        // command did not do.
        {std::regex("Another installation is running in this game folder \\(process (.+)\\)\\. Nothing was "
                    "installed"),
         noop("Another installation is running in this game folder (process {1}). Nothing was installed")},
        {std::regex("Another installation is running in this game folder\\. Nothing was installed"),
         noop("Another installation is running in this game folder. Nothing was installed")},
        {std::regex("Another installation is running in this game folder \\(process (.+)\\)\\. Nothing was "
                    "restored"),
         noop("Another installation is running in this game folder (process {1}). Nothing was restored")},
        {std::regex("Another installation is running in this game folder\\. Nothing was restored"),
         noop("Another installation is running in this game folder. Nothing was restored")},
        {std::regex("Another installation is running in this game folder \\(process (.+)\\)"),
         noop("Another installation is running in this game folder (process {1})")},
        {std::regex("Another installation is running in this game folder"),
         noop("Another installation is running in this game folder")},
        {std::regex(
             "The archive holds a setup\\.ini in several folders \\((.+)\\); --package-folder PATH chooses "
             "the package\\."),
         noop("The archive holds a setup.ini in several folders ({1}); --package-folder PATH chooses the "
              "package.")},
    };
    if (textLanguage() == Language::English) {
        return text;
    }
    std::smatch match;
    for (const Known& entry : known) {
        if (!std::regex_match(text, match, entry.english)) {
            continue;
        }
        // The translation carried in the program's code page, its places filled with the
        // original's own bytes.
        std::string translated = textOfHostName(tr(entry.translatable));
        for (std::size_t place = match.size() - 1; place >= 1; --place) {
            const std::string marker = "{" + std::to_string(place) + "}";
            for (std::size_t at; (at = translated.find(marker)) != std::string::npos;) {
                translated.replace(at, marker.size(), match[place].str());
            }
        }
        return translated;
    }
    return text;
}

} // namespace obrinex::cli
