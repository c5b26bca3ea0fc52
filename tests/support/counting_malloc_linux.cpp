// glibc's own entry points stay reachable under their __libc_ names, so the replacements only count and pass
// on.
#include "support/counting_malloc.h"

#include <cerrno>
#include <cstddef>

extern "C" {
// Declared by hand to name the allocator's own functions, which the replacements below call.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
// An allocation made inside noteAllocation would come back through here.
void* malloc(size_t size) {
    zel::test::noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    zel::test::noteAllocation();
    return __libc_calloc(count, size);
}
// Each call counts as one allocation, also when the block shrinks or stays in place.
void* realloc(void* pointer, size_t size) {
    zel::test::noteAllocation();
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
    zel::test::noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    zel::test::noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    zel::test::noteAllocation();
    *out = __libc_memalign(alignment, size);
    // posix_memalign reports failure through its return value, so a null result becomes ENOMEM.
    return *out != nullptr ? 0 : ENOMEM;
}
// Frees are not counted; the pointer goes back to the allocator that supplied it.
void free(void* pointer) {
    __libc_free(pointer);
}
}
#endif
