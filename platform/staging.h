// Staging a run's copies through a file system that wraps another and keeps some of them from
// it (the package's confinement, the run's confinement to the package and the game folder).
#pragma once

#include "platform/platform.h"

#include <functional>
#include <optional>
#include <vector>

namespace obrinex {

// The copies staged through `files`, a Staged for each in the order given, but for those that
// `refused` answers with a failure: they get that failure and are never started.
std::vector<Staged>
stageCopiesUnlessRefused(FileSystem& files, const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                         const std::function<void(std::size_t)>& starting,
                         const std::function<std::optional<CopyResult>(const CopyOrder&)>& refused);

} // namespace obrinex
