#include "platform/platform.h"

namespace obrinex {

std::vector<std::optional<std::string>> FileSystem::fingerprintFiles(const std::vector<std::string>& paths) {
    std::vector<std::optional<std::string>> fingerprints;
    for (const std::string& path : paths) {
        fingerprints.push_back(fingerprintFile(path));
    }
    return fingerprints;
}

std::vector<Staged> FileSystem::stageCopies(const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                                            const std::function<void(std::size_t)>& starting) {
    std::vector<Staged> staged;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (starting) {
            starting(i);
        }
        staged.push_back(stageCopy(copies[i].source, copies[i].target, fingerprint));
    }
    return staged;
}

std::vector<std::uint32_t> FileSystem::placeFiles(const std::vector<PlacedFile>& files) {
    std::vector<std::uint32_t> errors;
    for (const PlacedFile& file : files) {
        errors.push_back(file.from.empty() ? removeUnflushed(file.to) : moveAside(file.from, file.to));
    }
    return errors;
}

CopyResult FileSystem::placeAlone(Staged staged) {
    if (staged.result.failed()) {
        return staged.result;
    }
    const std::vector<std::uint32_t> flushed = flushStaged({staged.copy.get()});
    if (!flushed.empty() && flushed.front() != 0) {
        return {flushed.front(), CopyResult::Side::Target};
    }
    if (auto error = commitStaged(*staged.copy)) {
        return {error, CopyResult::Side::Target};
    }
    return staged.result;
}

} // namespace obrinex
