/*
 * Default batch operations of FileSystem, built on its one-file virtuals. stageCopies and
 * fingerprintFiles run stageCopy or fingerprintFile for each path in order. restage moves a staged
 * copy to a new target by reading its bytes back through stageStream. placeFiles sends each entry
 * to moveAside or removeUnflushed. placeAlone flushes and commits a single staged copy, as
 * copyFile and writeStream need. stageCopiesUnlessRefused lets a caller veto single copies of a
 * batch while stageCopies still sees the rest as one batch.
 */
#include "platform/platform.h"
#include "platform/staging.h"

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
            // The callback runs before each copy starts, so a progress display names the file
            // being read rather than the one just finished.
            starting(i);
        }
        staged.push_back(stageCopy(copies[i].source, copies[i].target, fingerprint));
    }
    return staged;
}

Staged FileSystem::restage(Staged staged, const std::string& target) {
    if (staged.result.failed() || !staged.copy) {
        return staged;
    }
    std::unique_ptr<ByteSource> bytes = staged.copy->readBack();
    if (!bytes) {
        // Error 2 on the source side; returning drops `staged`, whose copy's destructor removes
        // what is left of its temporary file.
        return {{2, CopyResult::Side::Source}, nullptr}; // its temporary file is gone
    }
    // Only a result that already carries a fingerprint is fingerprinted again for the new target;
    // one staged with Skip stays without.
    const Fingerprint fingerprint = staged.result.fingerprint.empty() ? Fingerprint::Skip : Fingerprint::Compute;
    return stageStream(*bytes, target, fingerprint);
}

std::vector<Staged>
stageCopiesUnlessRefused(FileSystem& files, const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                         const std::function<void(std::size_t)>& starting,
                         const std::function<std::optional<CopyResult>(const CopyOrder&)>& refused) {
    std::vector<Staged> staged(copies.size());
    std::vector<CopyOrder> allowed;
    std::vector<std::size_t> indexOf;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // A refused copy keeps the refusal in its own slot and never reaches stageCopies. The
        // others are packed into `allowed`, with `indexOf` mapping each packed index back.
        // Example: with four copies and copy 1 refused, `allowed` holds copies 0, 2 and 3, so
        // `starting(1)` from stageCopies reports index 2.
        if (const std::optional<CopyResult> refusal = refused(copies[i])) {
            staged[i] = {*refusal, nullptr};
        } else {
            allowed.push_back(copies[i]);
            indexOf.push_back(i);
        }
    }
    std::vector<Staged> done = files.stageCopies(allowed, fingerprint, [&](std::size_t k) {
        if (starting) {
            starting(indexOf[k]);
        }
    });
    // Each result returns to its original slot; bounding by both sizes keeps a shorter result from
    // stageCopies from reading past either vector.
    for (std::size_t k = 0; k < done.size() && k < indexOf.size(); ++k) {
        staged[indexOf[k]] = std::move(done[k]);
    }
    return staged;
}

std::vector<std::uint32_t> FileSystem::placeFiles(const std::vector<PlacedFile>& files) {
    std::vector<std::uint32_t> errors;
    for (const PlacedFile& file : files) {
        // An empty `from` removes `to`, otherwise `from` replaces it; the error codes keep the
        // order of `files`.
        errors.push_back(file.from.empty() ? removeUnflushed(file.to) : moveAside(file.from, file.to));
    }
    return errors;
}

CopyResult FileSystem::placeAlone(Staged staged) {
    if (staged.result.failed()) {
        return staged.result;
    }
    const std::vector<std::uint32_t> flushed = flushStaged({staged.copy.get()});
    // A flush failure counts against the target. Dropping `staged` on return removes its
    // uncommitted temporary file.
    if (!flushed.empty() && flushed.front() != 0) {
        return {flushed.front(), CopyResult::Side::Target};
    }
    if (auto error = commitStaged(*staged.copy)) {
        return {error, CopyResult::Side::Target};
    }
    // The result from staging is returned, so its fingerprint survives the flush and the commit.
    return staged.result;
}

} // namespace obrinex
