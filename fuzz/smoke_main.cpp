// Runs every file of the given folders through the fuzz target once: the seed
// corpus and the crash reproducers stay regression tests in every build.
//
// With --balanced first, each input then runs a second time with the heap
// blocks counted, and must give back at least as many as it takes. libFuzzer
// runs an input again, and then scans the whole heap for leaks, after every
// input that ends with more blocks than it found; a target whose inputs keep
// something back each time spends most of its time on those scans. The counts
// come from the sanitizer's allocator hooks, so the check runs in the
// sanitizer build only.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace {

std::atomic<bool> counting {false};
std::atomic<long> mallocs {0};
std::atomic<long> frees {0};

void OnMalloc(const volatile void*, size_t)
{
    if (counting.load(std::memory_order_relaxed))
        mallocs.fetch_add(1, std::memory_order_relaxed);
}

void OnFree(const volatile void*)
{
    if (counting.load(std::memory_order_relaxed))
        frees.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int first = 1;
    bool balanced = false;
    if (argc > 1 && std::strcmp(argv[1], "--balanced") == 0) {
        first = 2;
        balanced = __sanitizer_install_malloc_and_free_hooks != nullptr;
        if (balanced)
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        else
            std::printf("no allocator hooks in this build: the heap balance goes unchecked\n");
    }
    int count = 0;
    int unbalanced = 0;
    for (int i = first; i < argc; ++i) {
        if (!fs::is_directory(argv[i]))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++count;
            if (!balanced)
                continue;
            mallocs = 0;
            frees = 0;
            counting = true;
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            counting = false;
            if (mallocs > frees) {
                std::printf("%s: run again, it kept %ld heap blocks (%ld taken, %ld given back)\n",
                            entry.path().c_str(), mallocs - frees, mallocs.load(), frees.load());
                ++unbalanced;
            }
        }
    }
    if (unbalanced > 0) {
        std::printf("%d of %d inputs kept heap blocks\n", unbalanced, count);
        return 1;
    }
    std::printf("%d inputs ran clean\n", count);
    return count > 0 ? 0 : 1;
}
