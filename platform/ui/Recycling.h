// An allocator that keeps a few freed blocks of its type to hand out again:
// objects a screen makes and lets go on every paint (fonts, brushes and
// pens of a page's gadgets, the handles that name them) then cost no trip
// through the heap once the screen is warm. Blocks are kept per block type,
// at most N of them; single-threaded, as all drawing is.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

template <class T, std::size_t N = 64>
struct RecyclingAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RecyclingAllocator<U, N>;
    };
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U, N>&) {}

    T* allocate(std::size_t n) {
        auto& spare = Spare();
        if (n == 1 && !spare.empty()) {
            void* p = spare.back();
            spare.pop_back();
            return static_cast<T*>(p);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        auto& spare = Spare();
        if (n == 1 && spare.size() < N) {
            spare.push_back(p);
            return;
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const RecyclingAllocator<U, N>&) const { return true; }
    template <class U>
    bool operator!=(const RecyclingAllocator<U, N>&) const { return false; }

private:
    static std::vector<void*>& Spare() {
        // Kept to the end of the program, as the blocks it holds.
        static auto* spare = [] {
            auto* v = new std::vector<void*>();
            v->reserve(N);
            return v;
        }();
        return *spare;
    }
};
