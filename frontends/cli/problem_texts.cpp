// The texts that the core states (Windows-1252, English, as the wizard's core writes them): the
// package's problems, the archive's damage, the ledger's, the lock's and the files' failures with
// their reasons, in the player's language: matched by their English form, with what varies in them
// carried over.
#include "frontends/cli/cli.h"
#include "text/cp1252.h"

#include <regex>

namespace obrinex::cli {

// Turns a text that the core states into the player's language and returns any text it does not
// know unchanged, so a caller can learn whether a text was known by comparing the result with its
// argument, as the full-stop case further down does. Each part that a pattern captures goes back
// through this function, so a reason inside a file's message or the cause before "Nothing was
// installed" is translated too. The recursion ends because every group is shorter than the whole
// text and every retry without a full stop is one byte shorter.
std::string translatedProblem(const std::string& text) {
    // Pairs a pattern over the English text with its untranslated template, where {1}, {2} and so
    // on name the pattern's capture groups by number. The table below is a function-local static,
    // so it is built once, on the first call, and then shared by every call, including the
    // recursive ones.
    struct Known {
        // Used with regex_match, so the pattern has to cover the whole text and not just a piece
        // of it. This is why order matters in the table. "Another installation is running in this
        // game folder (process 42). Nothing was installed" reaches its own entry before the
        // general "(.+)\. Nothing was installed" is tried. Likewise "Cannot keep \"a\": it cannot
        // be read" is caught before the wider "Cannot keep" forms.
        std::regex english;
        // Handed to tr only after a text has matched, so the table holds English alone and the
        // translation follows whatever language is in force at the time of the call.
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
        // What a command did not do, after why (install/installation.h, ledger/restoration.h).
        {std::regex("(.+)\\. Nothing was installed"), noop("{1}. Nothing was installed")},
        {std::regex("(.+)\\. Nothing was restored"), noop("{1}. Nothing was restored")},
        // Files and folders that could not be used, with the system's reason after them.
        {std::regex("Cannot open file (\".+\")\\. (.+)"), noop("Cannot open file {1}. {2}")},
        {std::regex("Cannot create file (\".+\")\\. (.+)"), noop("Cannot create file {1}. {2}")},
        {std::regex("Cannot create folder (\".+\")\\. (.+)"), noop("Cannot create folder {1}. {2}")},
        {std::regex("Cannot delete file (\".+\")\\. (.+)"), noop("Cannot delete file {1}. {2}")},
        {std::regex("Cannot save file (\".+\")\\. (.+)"), noop("Cannot save file {1}. {2}")},
        {std::regex("Cannot write to (\".+\")\\. (.+)"), noop("Cannot write to {1}. {2}")},
        {std::regex("Cannot use the folder (\".+\")\\. (.+)"), noop("Cannot use the folder {1}. {2}")},
        {std::regex("Cannot lock the game folder: (\".+\")\\. (.+)"),
         noop("Cannot lock the game folder: {1}. {2}")},
        {std::regex("Cannot find the game folder (\".+\")"), noop("Cannot find the game folder {1}")},
        {std::regex("Cannot keep (\".+\"): it cannot be read"), noop("Cannot keep {1}: it cannot be read")},
        {std::regex("Cannot keep (\".+\"): (\".+\")\\. (.+)"), noop("Cannot keep {1}: {2}. {3}")},
        {std::regex("Cannot keep (\".+\")\\. (.+)"), noop("Cannot keep {1}. {2}")},
        {std::regex("File (\".+\") does not exist!"), noop("File {1} does not exist!")},
        // The ledger and the replacement log (ledger/, carlog/).
        {std::regex("The ledger (\".+\") cannot be read: (.+)"), noop("The ledger {1} cannot be read: {2}")},
        {std::regex("it does not begin with (\".+\")"), noop("it does not begin with {1}")},
        {std::regex("it is empty"), noop("it is empty")},
        {std::regex("\"carlist\\.sav\" is damaged; its rows were left as they are"),
         noop("\"carlist.sav\" is damaged; its rows were left as they are")},
        {std::regex("\"carlist\\.sav\" is not a ListView file; its rows were left as they are"),
         noop("\"carlist.sav\" is not a ListView file; its rows were left as they are")},
        {std::regex("The replacement log has ([0-9]+) rows; a car list file holds at most 65535"),
         noop("The replacement log has {1} rows; a car list file holds at most 65535")},
        {std::regex(
             "Row ([0-9]+) of the replacement log has ([0-9]+) sub-items; a car list file holds at most "
             "65535"),
         noop("Row {1} of the replacement log has {2} sub-items; a car list file holds at most 65535")},
        {std::regex(
             "A text of row ([0-9]+) of the replacement log is ([0-9]+) bytes long; a car list file holds at "
             "most 65535 bytes per text"),
         noop("A text of row {1} of the replacement log is {2} bytes long; a car list file holds at most "
              "65535 bytes "
              "per text")},
        {std::regex("(\".+\") is not a ListView file!"), noop("{1} is not a ListView file!")},
        {std::regex("(\".+\") is damaged; only the rows before the damage were read!"),
         noop("{1} is damaged; only the rows before the damage were read!")},
        {std::regex("'(.*)' is not a valid integer value"), noop("'{1}' is not a valid integer value")},
        {std::regex(
             "setup\\.ini lists ([0-9]+) map files; a package can install at most ([0-9]+) map files\\."),
         noop("setup.ini lists {1} map files; a package can install at most {2} map files.")},
        // Why restore left a file alone (ledger/ledger.cpp).
        {std::regex("changed since Obrinex wrote it"), noop("changed since Obrinex wrote it")},
        {std::regex("removed since Obrinex wrote it"), noop("removed since Obrinex wrote it")},
        // The package's setup.ini (package/package_report.cpp).
        {std::regex("Line ([0-9]+) of setup\\.ini names a file outside the package folder: (\".+\")"),
         noop("Line {1} of setup.ini names a file outside the package folder: {2}")},
        {std::regex("List index out of bounds \\(([0-9]+)\\)"), noop("List index out of bounds ({1})")},
        {std::regex("Bitmap image is not valid"), noop("Bitmap image is not valid")},
        // The reasons of the system's errors as the program states them (base/errors.cpp).
        {std::regex("File not found"), noop("File not found")},
        {std::regex("Invalid filename"), noop("Invalid filename")},
        {std::regex("File access denied"), noop("File access denied")},
        {std::regex("I/O error ([0-9]+)"), noop("I/O error {1}")},
        {std::regex("The system cannot find the file specified"),
         noop("The system cannot find the file specified")},
        {std::regex("The system cannot find the path specified"),
         noop("The system cannot find the path specified")},
        {std::regex("Access is denied"), noop("Access is denied")},
        {std::regex("Not enough memory resources are available to process this command"),
         noop("Not enough memory resources are available to process this command")},
        {std::regex("The process cannot access the file because it is being used by another process"),
         noop("The process cannot access the file because it is being used by another process")},
        {std::regex("There is not enough space on the disk"), noop("There is not enough space on the disk")},
        {std::regex("Cannot create a file when that file already exists"),
         noop("Cannot create a file when that file already exists")},
        {std::regex("The file or directory is corrupted and unreadable"),
         noop("The file or directory is corrupted and unreadable")},
        {std::regex("It is a link to another place, which Obrinex does not follow"),
         noop("It is a link to another place, which Obrinex does not follow")},
        {std::regex(
             "It is not a plain file of its own \\(it is a device, a pipe, or has another name elsewhere\\)"),
         noop("It is not a plain file of its own (it is a device, a pipe, or has another name elsewhere)")},
        {std::regex("It is a link that leads outside the package, which Obrinex does not read"),
         noop("It is a link that leads outside the package, which Obrinex does not read")},
        {std::regex("System error ([0-9]+)"), noop("System error {1}")},
        // Why an archive is damaged (archive/), after "The archive ... is damaged: ".
        {std::regex("it cannot be read"), noop("it cannot be read")},
        {std::regex(
             "the record that ends its central directory is missing or cut \\(the file is cut short\\)"),
         noop("the record that ends its central directory is missing or cut (the file is cut short)")},
        {std::regex("it is one part of a ZIP split over several files"),
         noop("it is one part of a ZIP split over several files")},
        {std::regex("its ZIP64 end record is missing or damaged"),
         noop("its ZIP64 end record is missing or damaged")},
        {std::regex("its central directory does not fit the file"),
         noop("its central directory does not fit the file")},
        {std::regex("its central directory is shorter than its records"),
         noop("its central directory is shorter than its records")},
        {std::regex("its central directory cannot be read"), noop("its central directory cannot be read")},
        {std::regex("its central directory is damaged"), noop("its central directory is damaged")},
        {std::regex("its central directory names an entry beyond the entries"),
         noop("its central directory names an entry beyond the entries")},
        {std::regex("its central directory and its entries do not match"),
         noop("its central directory and its entries do not match")},
        {std::regex("its file headers and its entries do not match"),
         noop("its file headers and its entries do not match")},
        {std::regex("it is no archive of a kind obrinex reads"),
         noop("it is no archive of a kind obrinex reads")},
        {std::regex("it cannot be opened \\((.+)\\)"), noop("it cannot be opened ({1})")},
        {std::regex("it is damaged"), noop("it is damaged")},
        {std::regex("it is cut short"), noop("it is cut short")},
        {std::regex("out of memory"), noop("out of memory")},
        {std::regex("the file changed while it was read"), noop("the file changed while it was read")},
        {std::regex("its headers cannot be read"), noop("its headers cannot be read")},
        {std::regex("its headers are damaged or cut short"), noop("its headers are damaged or cut short")},
        {std::regex("its headers are encrypted"), noop("its headers are encrypted")},
        {std::regex("a file header is damaged"), noop("a file header is damaged")},
        {std::regex("a header is damaged"), noop("a header is damaged")},
        {std::regex("a file's data is cut short"), noop("a file's data is cut short")},
        {std::regex("its signature is missing"), noop("its signature is missing")},
        {std::regex("its compressed data is cut short"), noop("its compressed data is cut short")},
        {std::regex("its gzip data fails its check \\((.+)\\)"), noop("its gzip data fails its check ({1})")},
        {std::regex("its zstd data fails its check or is corrupt \\((.+)\\)"),
         noop("its zstd data fails its check or is corrupt ({1})")},
        {std::regex("its bzip2 data fails its CRC check"), noop("its bzip2 data fails its CRC check")},
        {std::regex("its (.+) data asks for more than ([0-9]+) MiB of memory"),
         noop("its {1} data asks for more than {2} MiB of memory")},
        {std::regex("its (.+) data fails its check or is corrupt"),
         noop("its {1} data fails its check or is corrupt")},
        {std::regex("its (.+) data is corrupt"), noop("its {1} data is corrupt")},
        {std::regex("bytes follow its compressed data that belong to no stream"),
         noop("bytes follow its compressed data that belong to no stream")},
        {std::regex("it cannot be unpacked"), noop("it cannot be unpacked")},
        {std::regex("it holds more than the archive declares"),
         noop("it holds more than the archive declares")},
        {std::regex("it holds less than the archive declares"),
         noop("it holds less than the archive declares")},
        {std::regex("its CRC-32 is ([0-9a-f]+) where the archive says ([0-9a-f]+)"),
         noop("its CRC-32 is {1} where the archive says {2}")},
        {std::regex("the local header of (.+) names another entry than its central directory"),
         noop("the local header of {1} names another entry than its central directory")},
        {std::regex("(.+): it cannot be read"), noop("{1}: it cannot be read")},
        // Why an entry of an archive is not read (archive/archive_reader.cpp).
        {std::regex("has an absolute name in the archive"), noop("has an absolute name in the archive")},
        {std::regex("has a name with a drive letter in the archive"),
         noop("has a name with a drive letter in the archive")},
        {std::regex("has a name with \"\\.\\.\" in the archive"),
         noop("has a name with \"..\" in the archive")},
        {std::regex("is encrypted in the archive"), noop("is encrypted in the archive")},
        {std::regex("is a symbolic link in the archive"), noop("is a symbolic link in the archive")},
        {std::regex("is a hard link in the archive"), noop("is a hard link in the archive")},
        {std::regex("is a device or other special file in the archive"),
         noop("is a device or other special file in the archive")},
    };
    // English needs no work because the core's texts are already English, so they return as they
    // are before any pattern is tried. The static table has still been built by this point, since
    // its declaration comes before this test.
    if (textLanguage() == Language::English) {
        return text;
    }
    // Holds the positions of the groups within text, which stays alive for the whole call because
    // it is the caller's string. Each attempt at the next entry overwrites it, so it is read only
    // straight after a successful match.
    std::smatch match;
    // Entries are tried in table order, and the first whole match decides the result; no later
    // entry is looked at after that.
    for (const Known& entry : known) {
        // A text that fails this pattern goes on to the next entry. A text that fails every entry
        // falls through to the full-stop retry below.
        if (!std::regex_match(text, match, entry.english)) {
            continue;
        }
        // The translation carried in the program's code page, its places filled with the
        // original's own parts, each translated in turn where it is a known text itself (a reason
        // after a file's name, what was not done after why): a part is shorter than the whole.
        std::string translated = textOfHostName(tr(entry.translatable));
        // match.size() counts the whole match as well as the groups, so the loop runs over the
        // groups only, from the last down to 1. Take "Cannot open file \"a.txt\". Access is
        // denied": size is 3, so the loop visits places 2 and 1. For a pattern with no groups,
        // such as "it is empty", size is 1, the loop starts at 0, fails place >= 1 at once, and
        // the template is returned as tr gave it.
        for (std::size_t place = match.size() - 1; place >= 1; --place) {
            // For place 2 this gives "{2}", the form the templates use.
            const std::string marker = "{" + std::to_string(place) + "}";
            // In the example above, place 2's part "Access is denied" matches its own entry and
            // comes back translated. Place 1's part "\"a.txt\"" matches nothing and comes back
            // unchanged, so file names keep their own bytes.
            const std::string part = translatedProblem(match[place].str());
            // Every occurrence of the marker in the template is replaced, not only the first. The
            // search starts over from the beginning after each replacement and stops once the
            // marker no longer appears.
            for (std::size_t at; (at = translated.find(marker)) != std::string::npos;) {
                translated.replace(at, marker.size(), part);
            }
        }
        // A translated text is returned on the first match, so none of the later entries or the
        // full-stop retry are reached for it.
        return translated;
    }
    // A message box's text ends with a full stop that the core's own text lacks (errorBoxText).
    if (text.size() > 1 && text.back() == '.') {
        // Tried only when no entry matched the text as written. Requiring a size above 1 keeps
        // bare from being empty, so a lone "." is returned as it came. For example, "Access is
        // denied." matches nothing, but its bare form "Access is denied" does.
        const std::string bare = text.substr(0, text.size() - 1);
        // A result that differs from bare counts as known, and the stop is put back on. Where a
        // translation happens to read the same as the English, the original text is returned,
        // which is the same string anyway, since text equals bare plus ".". A text such as "x.."
        // is stripped one stop per call: "x.." goes to "x.", which goes to "x".
        if (std::string translated = translatedProblem(bare); translated != bare) {
            // The full stop is added after the translation, so the translated text ends the way
            // the message box expects.
            return translated + ".";
        }
    }
    // Texts that are unknown, including the variable parts that no entry covers, leave in the
    // core's own wording, so nothing is lost when a translation is missing.
    return text;
}

} // namespace obrinex::cli
