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
