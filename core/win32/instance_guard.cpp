// The single-copy guard on Windows: a named block of 4 bytes in the paging file holds the main
// window handle of the registered copy. A later start finds it there, restores that window,
// brings its last active pop-up to the front, and ends. The system removes the block when the
// last copy holding it ends (also after a crash), so a new start finds none.
//
// Looking at the block and registering are one step: a named lock (a mutex) is taken before
// the block is read and held until this copy's main window handle is in it (PublishWindow).
// Copies started together take turns; each one after the first waits (a bounded time) for the
// first copy's window and finds it. A copy that ends or crashes before publishing gives the
// lock up with its thread (an abandoned mutex is taken as free).
#include "core/instance_guard.h"

#include <windows.h>

#include <algorithm>

#include "core/win32/guard_calls.h"
#include "core/win32/wide.h"

namespace brenik {

namespace win32 {

GuardForegroundCalls& GuardCalls() {
    static GuardForegroundCalls calls;
    return calls;
}

}  // namespace win32

namespace {

constexpr DWORD kBlockSize = 4;

// Mutexes and file mappings share one namespace of names: the lock has a name of its own.
std::wstring LockName() {
    return win32::Widen(std::string(kInstanceGuardGuid) + ".start");
}

// Window handles have 32 significant bits (sign-extended), so the block holds one.
HWND HandleFromBlock(volatile const LONG* view) {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(*view));
}

// Restores the running copy's window and brings it forward. Windows lets a process set the
// foreground window only while it may (it is the foreground process, was started by it, had
// the last input, ...), and such a process can pass that right on with
// AllowSetForegroundWindow. This start is the one the user just made; the running copy is in
// the background, so it gets the right before the restore, which it answers by raising its
// window (or its About window) itself.
void BringForward(HWND running) {
    win32::GuardForegroundCalls& calls = win32::GuardCalls();
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    if (process != 0) calls.allowSetForeground(process);
    // Synchronous: however long that copy takes to answer.
    calls.sendMessage(running, WM_SYSCOMMAND, SC_RESTORE, 0);
    const HWND popup = GetLastActivePopup(running);
    if (popup != nullptr && popup != running && IsWindowVisible(popup) && IsWindowEnabled(popup))
        calls.setForeground(popup);
}

}  // namespace

// The lock, the block's handle and this copy's view of it (the guard is active only with a
// view).
struct InstanceGuard::Platform {
    HANDLE lock = nullptr;
    bool locked = false;  // this copy's thread holds the lock (from its check to its window)
    HANDLE block = nullptr;
    volatile LONG* view = nullptr;
    bool registered = false;  // later starts find this copy's window

    void Unlock() {
        if (locked) ReleaseMutex(lock);
        locked = false;
    }
    ~Platform() {
        Unlock();
        if (view != nullptr) UnmapViewOfFile(const_cast<LONG*>(view));
        if (block != nullptr) CloseHandle(block);
        if (lock != nullptr) CloseHandle(lock);
    }
};

// One block for every copy in this session, whatever its files folder.
InstanceGuard::InstanceGuard(const std::string&, const std::string&)
    : socketPath_(kInstanceGuardGuid) {}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::Listening() const {
    return platform_ != nullptr && platform_->registered;
}

InstanceGuard::Outcome InstanceGuard::Fail(const std::string& what, int err) {
    platform_.reset();
    error_ = what + " (Windows error " + std::to_string(err) + ")";
    return Outcome::Failed;
}

// Opens the block, or creates it, and maps this copy's view of it (with the lock held).
InstanceGuard::Outcome InstanceGuard::OpenBlock() {
    const std::wstring name = win32::Widen(kInstanceGuardGuid);
    platform_->block = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    bool created = false;
    if (platform_->block == nullptr) {
        platform_->block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              kBlockSize, name.c_str());
        if (platform_->block == nullptr)
            return Fail("Unable to create the single-copy block", static_cast<int>(GetLastError()));
        created = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    void* view = MapViewOfFile(platform_->block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr)
        return Fail("Unable to map the single-copy block", static_cast<int>(GetLastError()));
    platform_->view = static_cast<volatile LONG*>(view);
    if (created) *platform_->view = 0;
    return Outcome::First;
}

InstanceGuard::Outcome InstanceGuard::Acquire(int replyTimeoutMs) {
    answered_ = false;
    if (Listening()) return Outcome::First;
    platform_ = std::make_unique<Platform>();
    platform_->lock = CreateMutexW(nullptr, FALSE, LockName().c_str());
    if (platform_->lock == nullptr)
        return Fail("Unable to create the single-copy lock", static_cast<int>(GetLastError()));
    // Held by a copy between its check and its main window: wait for that window.
    switch (WaitForSingleObject(platform_->lock, static_cast<DWORD>(std::max(replyTimeoutMs, 0)))) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // its holder ended without letting go
            platform_->locked = true;
            break;
        case WAIT_TIMEOUT:
            // A copy is starting and has no window yet after the whole wait: this start ends
            // as for a running copy that did not answer (never a second window).
            return Outcome::Running;
        default:
            return Fail("Unable to take the single-copy lock", static_cast<int>(GetLastError()));
    }
    if (OpenBlock() == Outcome::Failed) return Outcome::Failed;
    const HWND running = HandleFromBlock(platform_->view);
    if (running != nullptr && IsWindow(running)) {
        platform_->Unlock();
        answered_ = true;
        BringForward(running);
        return Outcome::Running;
    }
    // No copy registered, or its window is gone: a copy destroys its window after saving its
    // settings, so what is left of it is ending. This copy takes the block over; later starts
    // wait on the lock until its window is in the block.
    *platform_->view = 0;
    platform_->registered = true;
    return Outcome::First;
}

void InstanceGuard::PublishWindow(std::uintptr_t nativeWindow) {
    if (!Listening()) return;
    *platform_->view = static_cast<LONG>(static_cast<INT_PTR>(nativeWindow));
    platform_->Unlock();
}

// The system delivers the restore command to the window: nothing to watch or serve.
long long InstanceGuard::WakeHandle() const {
    return -1;
}

void InstanceGuard::ServeRequests(const std::function<void()>&) {}

}  // namespace brenik
