#pragma once

namespace zel {

// Host callbacks report failures by their result. A callback that allocates runs its work through this, so
// an exception (memory running out, a file system error) becomes the failure result instead of ending the
// host's process at the noexcept boundary.
template <class Result, class Work>
Result orFailure(Result failure, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

} // namespace zel
