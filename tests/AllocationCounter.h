// Counts every operator new of the test program that includes it, for tests
// that check a path allocates nothing once warm: read `g_allocations` before
// and after. Replaces the global allocator, so include it from exactly one
// source file of one test executable.
//
// Define KVPDA_COUNT_ALLOCATIONS to 0 before including it to keep the
// program's own allocator (the count then stays at 0).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#ifndef KVPDA_COUNT_ALLOCATIONS
#define KVPDA_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#if KVPDA_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
