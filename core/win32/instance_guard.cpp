// The single-copy guard on Windows: a named block of 4 bytes in the paging file holds the main
// window handle of the copy that registered first. A later start finds it there, restores that
// window, brings its last active pop-up to the front, and ends. The system removes the block
// when the last copy holding it ends (also after a crash), so a new start finds none.
#include "core/instance_guard.h"

#include <windows.h>

#include <algorithm>

#include "core/win32/wide.h"

namespace brenik {

namespace {

constexpr DWORD kBlockSize = 4;

// Window handles have 32 significant bits (sign-extended), so the block holds one.
HWND HandleFromBlock(volatile const LONG* view) {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(*view));
}

}  // namespace

// The block's handle and this copy's view of it (the guard is active only with a view).
struct InstanceGuard::Platform {
    HANDLE block = nullptr;
    volatile LONG* view = nullptr;
    bool registered = false;  // this copy found the block empty: later starts find its window

    ~Platform() {
        if (view != nullptr) UnmapViewOfFile(const_cast<LONG*>(view));
        if (block != nullptr) CloseHandle(block);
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
    error_ = what + " (Windows error " + std::to_string(err) + ")";
    return Outcome::Failed;
}

// Opens the block, or creates it holding 0, and maps this copy's view of it.
InstanceGuard::Outcome InstanceGuard::OpenBlock() {
    const std::wstring name = win32::Widen(kInstanceGuardGuid);
    auto platform = std::make_unique<Platform>();
    platform->block = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    bool created = false;
    if (platform->block == nullptr) {
        platform->block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             kBlockSize, name.c_str());
        if (platform->block == nullptr)
            return Fail("Unable to create the single-copy block", static_cast<int>(GetLastError()));
        // A copy starting at the same moment may have made it between the two calls: then it
        // is not ours to clear.
        created = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    void* view = MapViewOfFile(platform->block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr)
        return Fail("Unable to map the single-copy block", static_cast<int>(GetLastError()));
    platform->view = static_cast<volatile LONG*>(view);
    if (created) *platform->view = 0;
    platform_ = std::move(platform);
    return Outcome::First;
}

InstanceGuard::Outcome InstanceGuard::Acquire(int replyTimeoutMs) {
    answered_ = false;
    if (Listening()) return Outcome::First;
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(std::max(replyTimeoutMs, 0));
    for (;;) {
        if (platform_ == nullptr && OpenBlock() == Outcome::Failed) return Outcome::Failed;
        const HWND running = HandleFromBlock(platform_->view);
        if (running == nullptr) {
            platform_->registered = true;
            return Outcome::First;
        }
        if (IsWindow(running)) {
            // Another copy registered its window: restore it (synchronously, however long that
            // copy takes to answer), then bring forward the pop-up it last had active, when
            // that is a visible, enabled window other than the main window.
            answered_ = true;
            SendMessageW(running, WM_SYSCOMMAND, SC_RESTORE, 0);
            const HWND popup = GetLastActivePopup(running);
            if (popup != nullptr && popup != running && IsWindowVisible(popup) &&
                IsWindowEnabled(popup))
                SetForegroundWindow(popup);
            return Outcome::Running;
        }
        // The registered copy's window is gone: that copy is closing (saving its settings).
        // Let go of the block and look again until the copy has ended (the block then goes
        // with it and this copy starts a new one) or the wait is over.
        if (GetTickCount64() >= deadline) return Outcome::Running;
        platform_.reset();
        Sleep(50);
    }
}

void InstanceGuard::PublishWindow(std::uintptr_t nativeWindow) {
    if (!Listening()) return;
    // Written without a lock, as every copy reads it: a copy that started since this one
    // found the block empty may have registered first.
    if (*platform_->view == 0)
        *platform_->view = static_cast<LONG>(static_cast<INT_PTR>(nativeWindow));
}

// The system delivers the restore command to the window: nothing to watch or serve.
long long InstanceGuard::WakeHandle() const {
    return -1;
}

void InstanceGuard::ServeRequests(const std::function<void()>&) {}

}  // namespace brenik
