#include "platform/platform.h"

namespace obrinex {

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
