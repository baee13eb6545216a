/*
 * Keeps a ledger under the game folder's "carchanger\obrinex\": the index file and a store of
 * contents, each named by its fingerprint. load and save read and write the index, and prepare
 * creates the folders and clears what ended runs left. keep copies a game file into the store, and
 * dropUnneeded deletes store entries the ledger no longer names. Every path is built by appending
 * to gameDir_, so gameDir_ must end with a separator.
 */
#include "ledger/ledger_folder.h"

#include "base/errors.h"
#include "base/paths.h"
#include "platform/fingerprint.h"
#include "text/cp1252.h"

#include <algorithm>
#include <set>

namespace obrinex {

namespace {

// Joins the caller's text, a space and the platform's message for the error code.
std::string withReason(const std::string& what, std::uint32_t error) {
    return what + " " + systemErrorMessage(error);
}

} // namespace

bool ledgerKeepsLayersFor(const std::string& relative) {
    const std::string key = pathKey(relative);
    // rfind with position 0 is a prefix test: a key starting with "carchanger\" or
    // "install_backup\" gets false, while "models\a.x" gets true.
    return key.rfind("carchanger\\", 0) != 0 && key.rfind("install_backup\\", 0) != 0;
}

LedgerFolder::LedgerFolder(FileSystem& files, std::string gameDir)
    : files_(files), gameDir_(std::move(gameDir)) {}

std::string LedgerFolder::folder() const {
    return gameDir_ + "carchanger\\obrinex\\";
}

std::string LedgerFolder::indexPath() const {
    return folder() + "ledger.txt";
}

std::string LedgerFolder::storePath(const std::string& content) const {
    return folder() + "store\\" + content;
}

std::optional<Ledger> LedgerFolder::load(std::string& problem) {
    const std::string path = indexPath();
    // A missing index means nothing was ever recorded, so load returns an empty ledger rather than
    // an error.
    if (!files_.fileExists(path)) {
        return Ledger{};
    }
    std::string text;
    if (auto error = files_.readFile(path, text)) {
        problem = withReason("Cannot open file \"" + path + "\".", error);
        return std::nullopt;
    }
    std::string why;
    auto ledger = decodeLedger(text, &why);
    // decodeLedger fills `why` on failure, and that text is passed on through `problem` with the
    // empty optional.
    if (!ledger) {
        problem = "The ledger \"" + path + "\" cannot be read: " + why;
    }
    return ledger;
}

std::string LedgerFolder::prepare() {
    // Parent comes before child, because each createDirectory needs the folder above it to exist.
    for (const std::string& path : {gameDir_ + "carchanger", gameDir_ + "carchanger\\obrinex",
                                    gameDir_ + "carchanger\\obrinex\\store"}) {
        if (files_.directoryExists(path)) {
            continue;
        }
        if (auto error = files_.createDirectory(path)) {
            return withReason("Cannot create folder \"" + path + "\".", error);
        }
    }
    // The ledger's folders are on the disk before anything in them is counted on, and what
    // ended runs left in them goes.
    const std::vector<std::string> folders = {gameDir_, gameDir_ + "carchanger\\", folder(),
                                              folder() + "store\\"};
    for (const std::string& path : {folder(), folder() + "store\\"}) {
        files_.removeTemporaries(path);
    }
    if (auto error = files_.syncFolders(folders)) {
        return withReason("Cannot write to \"" + folder() + "\".", error);
    }
    return {};
}

std::string LedgerFolder::save(const Ledger& ledger) {
    const std::string path = indexPath();
    if (auto error = files_.writeFile(path, encodeLedger(ledger))) {
        return withReason("Cannot create file \"" + path + "\".", error);
    }
    return {};
}

LedgerFolder::Kept LedgerFolder::keep(const std::string& gamePath) {
    // The content is named by its fingerprint; the copy goes straight to that name through the
    // platform's own temporary file, so no run shares a name with another.
    const auto expected = files_.fingerprintFile(gamePath);
    if (!expected) {
        return {{}, withReason("Cannot keep \"" + gamePath + "\".", 2)};
    }
    const std::string kept = storePath(*expected);
    // The same content is already stored, so nothing is copied; this keeps each content once.
    if (files_.fileExists(kept)) {
        return {*expected, {}};
    }
    files_.removeTemporaries(folder() + "store\\");
    // Compute makes the copy report the fingerprint of the bytes it actually read.
    CopyResult copy = files_.copyFile(gamePath, kept, Fingerprint::Compute);
    if (copy.failed()) {
        const std::string failed = copy.side == CopyResult::Side::Source ? gamePath : kept;
        return {{}, withReason("Cannot keep \"" + gamePath + "\": \"" + failed + "\".", copy.error)};
    }
    if (copy.fingerprint != *expected) {
        // The file changed between the two reads: the store names what was copied.
        const std::string actual = storePath(copy.fingerprint);
        // If the actual content is already stored, the extra copy is deleted; otherwise it is
        // renamed to the name of what it holds.
        std::uint32_t error =
            files_.fileExists(actual) ? files_.removeFile(kept) : files_.moveFile(kept, actual);
        if (error != 0) {
            return {{}, withReason("Cannot keep \"" + gamePath + "\": \"" + actual + "\".", error)};
        }
    }
    return {copy.fingerprint, {}};
}

void LedgerFolder::dropUnneeded(const Ledger& ledger) {
    const std::set<std::string> needed = ledger.neededContents();
    for (const std::string& name : files_.listFiles(folder() + "store")) {
        // Any store file whose name is not in neededContents is deleted, whatever its name looks
        // like.
        if (needed.count(name) == 0) {
            files_.removeFile(folder() + "store\\" + name);
        }
    }
}

} // namespace obrinex
