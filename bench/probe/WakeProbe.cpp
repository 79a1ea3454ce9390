// A wake-up probe for the benchmark, preloaded into a program (LD_PRELOAD). It wraps poll() and
// ppoll(), where Qt's event loop sleeps, and notes when each call returns: the monotonic time,
// the thread, and whether it ended by its timeout (0 ready descriptors), which is a timer firing.
// At exit it writes one line per return, "ms tid ready", to the file named by
// OMBREL_BENCH_WAKES. Noting a return costs a clock read and a store: no system call, no lock.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Wake
{
    double ms;
    int tid;
    int ready;
};

// Room for a million returns, hours of a working event loop; later ones are not noted.
constexpr std::size_t Capacity = 1 << 20;
Wake wakes[Capacity];
std::atomic<std::size_t> noted{0};

int currentTid()
{
    thread_local const int tid = static_cast<int>(syscall(SYS_gettid));
    return tid;
}

void note(int ready)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::size_t slot = noted.fetch_add(1, std::memory_order_relaxed);
    if (slot < Capacity)
        wakes[slot] = {now.tv_sec * 1000.0 + now.tv_nsec / 1e6, currentTid(), ready};
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Writer
{
    ~Writer()
    {
        const char *path = std::getenv("OMBREL_BENCH_WAKES");
        if (!path)
            return;
        std::FILE *file = std::fopen(path, "w");
        if (!file)
            return;
        const std::size_t count = noted.load() < Capacity ? noted.load() : Capacity;
        for (std::size_t i = 0; i < count; ++i)
            std::fprintf(file, "%.3f %d %d\n", wakes[i].ms, wakes[i].tid, wakes[i].ready);
        std::fclose(file);
    }
} writer;

} // namespace

extern "C" int poll(pollfd *fds, nfds_t count, int timeoutMs)
{
    static const auto real = next<int (*)(pollfd *, nfds_t, int)>("poll");
    const int ready = real(fds, count, timeoutMs);
    note(ready);
    return ready;
}

extern "C" int ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask)
{
    static const auto real =
        next<int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *)>("ppoll");
    const int ready = real(fds, count, timeout, mask);
    note(ready);
    return ready;
}
