/*
** bench/bench_latence.cpp  --  the machine's wait on memory by working set
**
** A chase of dependent loads over a random cycle of cache lines, in a region
** laid out as the heap lays out a large model's (2 MB regions the kernel may
** back with huge pages): nanoseconds a load, for working sets from 1 MB to
** 512 MB.  A stage that waits on memory once or twice an object (undo and
** redo walk every changed object) costs more per object as the model grows
** past the caches, by as much as this figure grows between the heaps'
** sizes; the repository benchmarks' growth per tenfold size is read beside it.
**
**   bench_latence [megabytes, 1,4,16,32,64,140,512] [loads, 4000000]
*/
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr size_t LIGNE = 64;
constexpr size_t REGION = size_t(2) << 20;

std::vector<size_t> tailles(const char* texte)
{
    std::vector<size_t> r;
    std::string s = texte;
    for (size_t debut = 0; debut <= s.size();) {
        size_t fin = s.find(',', debut);
        if (fin == std::string::npos) fin = s.size();
        long v = std::strtol(s.substr(debut, fin - debut).c_str(), nullptr, 10);
        if (v > 0) r.push_back(size_t(v));
        debut = fin + 1;
    }
    return r;
}

/* Nanoseconds a load over `mo` megabytes; negative when the memory cannot be had. */
double chasser(size_t mo, size_t charges)
{
    const size_t octets = mo << 20, n = octets / LIGNE;
    void* m = mmap(nullptr, octets + REGION, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return -1;
    char* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m) + REGION - 1) & ~uintptr_t(REGION - 1));
    madvise(base, octets, MADV_HUGEPAGE);
    std::memset(base, 0, octets);
    std::vector<size_t> ordre(n);
    std::iota(ordre.begin(), ordre.end(), size_t(0));
    std::mt19937_64 hasard(1);
    std::shuffle(ordre.begin(), ordre.end(), hasard);
    for (size_t i = 0; i < n; ++i) {
        size_t suivant = ordre[(i + 1) % n] * LIGNE;
        std::memcpy(base + ordre[i] * LIGNE, &suivant, sizeof suivant);
    }
    /* One lap first: the pages are faulted in and the caches hold what they can. */
    size_t p = 0;
    for (size_t i = 0; i < n; ++i) std::memcpy(&p, base + p, sizeof p);
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < charges; ++i) std::memcpy(&p, base + p, sizeof p);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    /* The chase's end is used, so that the loads stay. */
    volatile size_t garde = p;
    (void)garde;
    munmap(m, octets + REGION);
    return ns / double(charges);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> liste = tailles(argc > 1 ? argv[1] : "1,4,16,32,64,140,512");
    size_t charges = argc > 2 ? size_t(std::strtoull(argv[2], nullptr, 10)) : 4000000;
    if (liste.empty() || charges == 0) {
        std::fprintf(stderr, "usage: bench_latence [megabytes,...] [loads]\n");
        return 2;
    }
    std::printf("dependent loads over a random cycle of cache lines\n");
    double avant = 0;
    size_t mo_avant = 0;
    for (size_t mo : liste) {
        double ns = chasser(mo, charges);
        if (ns < 0) {
            std::printf("  %6zu MB  no memory\n", mo);
            continue;
        }
        if (avant > 0) std::printf("  %6zu MB  %7.1f ns  (x%.2f over %zu MB)\n", mo, ns, ns / avant, mo_avant);
        else std::printf("  %6zu MB  %7.1f ns\n", mo, ns);
        avant = ns;
        mo_avant = mo;
    }
    return 0;
}
