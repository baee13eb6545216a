/*
 * Wraps a FileSystem so that reads below one package folder are refused when the path leads
 * outside it. Each reading method asks leavesPackage first and on refusal returns an empty result,
 * or kErrorLeavesPackage marked on the source side; otherwise it forwards to the wrapped file
 * system. That file system is held by reference and must outlive this object.
 */
#include "package/package_files.h"

#include "base/errors.h"
#include "platform/staging.h"
#include "text/cp1252.h"

#include <utility>

namespace obrinex {

PackageFiles::PackageFiles(FileSystem& files, std::string packageFolder)
    : files_(files), package_(std::move(packageFolder)) {}

bool PackageFiles::leavesPackage(const std::string& path) {
    // Only paths whose text starts with the package folder, compared without case, are tested; any
    // other path, and every path when the folder is empty, counts as not leaving, and otherwise
    // staysInside decides.
    if (package_.empty() || path.size() < package_.size() ||
        !equalNoCase(std::string_view(path).substr(0, package_.size()), package_)) {
        return false;
    }
    return !files_.staysInside(path, package_);
}

std::vector<std::string> PackageFiles::listFiles(const std::string& folder) {
    return leavesPackage(folder) ? std::vector<std::string>() : files_.listFiles(folder);
}

std::vector<std::string> PackageFiles::listDirectories(const std::string& folder) {
    return leavesPackage(folder) ? std::vector<std::string>() : files_.listDirectories(folder);
}

std::uint32_t PackageFiles::readFile(const std::string& path, std::string& content, FileSharing sharing) {
    if (leavesPackage(path)) {
        // Content is cleared so a refused read hands back no bytes left from an earlier call.
        content.clear();
        return kErrorLeavesPackage;
    }
    return files_.readFile(path, content, sharing);
}

CopyResult PackageFiles::copyFile(const std::string& source, const std::string& target,
                                  Fingerprint fingerprint) {
    if (leavesPackage(source)) {
        // Only the source is tested; the target is written through the file system underneath.
        return {kErrorLeavesPackage, CopyResult::Side::Source};
    }
    return files_.copyFile(source, target, fingerprint);
}

Staged PackageFiles::stageCopy(const std::string& source, const std::string& target,
                               Fingerprint fingerprint) {
    if (leavesPackage(source)) {
        return {{kErrorLeavesPackage, CopyResult::Side::Source}, nullptr};
    }
    return files_.stageCopy(source, target, fingerprint);
}

std::vector<Staged> PackageFiles::stageCopies(const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                                              const std::function<void(std::size_t)>& starting) {
    return stageCopiesUnlessRefused(files_, copies, fingerprint, starting,
                                    [this](const CopyOrder& copy) -> std::optional<CopyResult> {
                                        if (leavesPackage(copy.source)) {
                                            return CopyResult{kErrorLeavesPackage, CopyResult::Side::Source};
                                        }
                                        return std::nullopt;
                                    });
}

std::optional<std::uint64_t> PackageFiles::fileSize(const std::string& path) {
    // A refused path gives the same nullopt as a file the wrapped system cannot size, so callers
    // cannot tell the two apart.
    return leavesPackage(path) ? std::nullopt : files_.fileSize(path);
}

std::optional<std::string> PackageFiles::fingerprintFile(const std::string& path) {
    return leavesPackage(path) ? std::nullopt : files_.fingerprintFile(path);
}

} // namespace obrinex
