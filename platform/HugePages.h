#pragma once

// Room for a large picture's values, backed by huge pages where the system
// offers them. A picture of 256 MiB touches 65536 small pages on its first
// write, each a page fault, and in a virtual machine those faults take most
// of a load's time; asked for before the first write, huge pages make them a
// few hundred.

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>

// Asks for the whole huge pages inside `bytes` bytes at `data`, not yet
// written, to be huge pages. Buffers under a few huge pages are left as they
// are; where the system has no such advice this does nothing.
inline void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * HugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(HugePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // advice only: a refusal is harmless
#endif
}

// Makes an empty `values` hold room for `count` values, advised as above.
template <class T>
void ReserveLarge(std::vector<T>& values, std::size_t count)
{
    values.reserve(count);
    AdviseHugePages(values.data(), values.capacity() * sizeof(T));
}

// Replaces `to` with a copy of `from`: in the room `to` has when it is large
// enough (a picture restored over itself after each run, whose pages are
// written already), else in fresh room advised as above.
template <class T>
void CopyLarge(std::vector<T>& to, const std::vector<T>& from)
{
    if (to.capacity() >= from.size()) {
        to.assign(from.begin(), from.end());
        return;
    }
    std::vector<T> copy;
    ReserveLarge(copy, from.size());
    copy.assign(from.begin(), from.end());
    to.swap(copy);
}

// The block that StartHeapOnHugePage keeps before the huge page.
inline void* volatile HeapFiller = nullptr;

// Makes the heap's next blocks begin on a huge page, advised as one, and has
// blocks of up to 8 MiB taken from the heap rather than mapped one by one.
// For a program that runs once over a small picture: the engine, its two
// bitmaps and the file and frame buffers (about 0.8 MiB for 192 x 192) are
// otherwise some 200 fresh small pages, each a page fault on its first
// write, and in a virtual machine those faults cost more processor time
// than the run's drawing. Advice only: where the system gives no huge page
// the blocks are where they would be and fault page by page as before. The
// main thread's heap only (a thread's blocks come from heaps of their own).
inline void StartHeapOnHugePage()
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    // Blocks this large and over are mapped on their own; the heap keeps
    // twice as much free room at its top before giving it back.
    constexpr int MappedFrom = 8 << 20;
    if (::mallopt(M_MMAP_THRESHOLD, MappedFrom) != 1 || ::mallopt(M_TRIM_THRESHOLD, 2 * MappedFrom) != 1)
        return;
    // Where the heap's free top begins: a block taken from it and given back,
    // large enough that the heap then reaches past the huge page after it.
    void* const probe = std::malloc(2 * HugePage);
    if (probe == nullptr)
        return;
    const auto top = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    const std::uintptr_t huge = (top + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    if (::madvise(reinterpret_cast<void*>(huge), HugePage, MADV_HUGEPAGE) != 0)
        return;
    // A block up to the huge page, kept for the program's life and never
    // written: the blocks after it lie on the huge page.
    constexpr std::uintptr_t BlockHeader = 16;
    if (huge - top >= 4096)
        HeapFiller = std::malloc(huge - top - BlockHeader);
#endif
}
