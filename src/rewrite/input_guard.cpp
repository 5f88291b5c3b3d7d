/*
 * Guarded ranges stand in a fixed table that one process-wide SIGBUS handler searches by the
 * address of the fault. The first guard to take a slot installs the handler and the last one to
 * leave puts the previous one back. Guards change the table under a mutex, while the handler reads
 * the slots through atomics and takes no lock.
 */
#include "rewrite/input_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace gedcom {

namespace {

constexpr int kSlots = 8;
struct Slot {
    std::atomic<std::uintptr_t> begin{0}, end{0};
    std::atomic<bool> faulted{false};
};
Slot g_slots[kSlots];
std::mutex g_install;
int g_active = 0;
struct sigaction g_previous;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
        if (at >= s.begin.load() && at < s.end.load()) {
            const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            // Rounded down to the page start, as MAP_FIXED needs: with pages of 4096 bytes,
            // 0x12345 gives 0x12000.
            void* base = reinterpret_cast<void*>(at & ~(page - 1));
            if (mmap(base, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                s.faulted.store(true);
                return;  // the read is done again, on zeros
            }
        }
    }
    // Not ours: as the signal would have been handled without the guard.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        return g_previous.sa_handler(sig);
    }
    // An ignored SIGBUS ends here too, since returning would only repeat the failing access.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

MappedInputGuard::MappedInputGuard(std::string_view range) {
    if (range.empty()) return;
    std::lock_guard<std::mutex> lock(g_install);
    for (int i = 0; i < kSlots; ++i)
        if (g_slots[i].end.load() == 0) {
            slot_ = i;
            break;
        }
    if (slot_ < 0) return;  // too many at once: unguarded, as before
    Slot& s = g_slots[slot_];
    s.faulted.store(false);
    // begin goes in before end: while end is 0 the slot matches no address.
    s.begin.store(reinterpret_cast<std::uintptr_t>(range.data()));
    s.end.store(reinterpret_cast<std::uintptr_t>(range.data() + range.size()));
    if (g_active++ == 0) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = OnBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previous);
    }
}

MappedInputGuard::~MappedInputGuard() {
    // Without a slot, g_active was not raised and must not be lowered.
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> lock(g_install);
    Slot& s = g_slots[slot_];
    s.begin.store(0);
    s.end.store(0);
    if (--g_active == 0) sigaction(SIGBUS, &g_previous, nullptr);
}

// Stays true once set, until the slot is taken again; without a slot the answer is false.
bool MappedInputGuard::Faulted() const { return slot_ >= 0 && g_slots[slot_].faulted.load(); }

}  // namespace gedcom
