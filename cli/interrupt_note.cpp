// The note an interrupt prints: two buffers, the one being written never the one being shown,
// so that a signal handler reads a whole text without a lock.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "cli/program_io.h"

namespace brenik::cli {

namespace {
constexpr std::size_t kNoteSize = 512;
char gNotes[2][kNoteSize] = {"no set was sent; no module was changed", ""};
std::atomic<int> gShown{0};
}  // namespace

void InterruptNote(const std::string& note) {
    const int next = 1 - gShown.load();
    const std::size_t n = std::min(note.size(), kNoteSize - 1);
    std::memcpy(gNotes[next], note.data(), n);
    gNotes[next][n] = '\0';
    gShown.store(next);
}

const char* CurrentInterruptNote() {
    return gNotes[gShown.load()];
}

}  // namespace brenik::cli
