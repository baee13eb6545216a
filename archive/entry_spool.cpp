/*
 * Keeps entry bytes in temporary files staged through the FileSystem, by entry position, until
 * they are taken or cleared.
 */
#include "archive/entry_spool.h"

namespace obrinex {

EntrySpool::EntrySpool(FileSystem& files, std::string folder) : files_(files), target_(std::move(folder)) {
    if (target_.empty() || (target_.back() != '\\' && target_.back() != '/')) {
        target_ += '\\';
    }
    target_ += "~obrinex-spool";
}

bool EntrySpool::keep(std::size_t position, ByteSource& bytes) {
    if (refused_ || closed_) {
        return false;
    }
    Staged staged = files_.stageStream(bytes, target_, Fingerprint::Compute);
    if (staged.result.failed() || !staged.copy) {
        // A full or refusing disk is not tried again for every entry.
        refused_ = staged.result.side == CopyResult::Side::Target;
        return false;
    }
    kept_[position] = std::move(staged);
    return true;
}

std::unique_ptr<ByteSource> EntrySpool::readBack(std::size_t position) {
    auto found = kept_.find(position);
    return found == kept_.end() ? nullptr : found->second.copy->readBack();
}

std::optional<Staged> EntrySpool::take(std::size_t position) {
    auto found = kept_.find(position);
    if (found == kept_.end()) {
        return std::nullopt;
    }
    Staged staged = std::move(found->second);
    // Once erased, the staged copy belongs to the caller and clear no longer reaches it.
    kept_.erase(found);
    return staged;
}

} // namespace obrinex
