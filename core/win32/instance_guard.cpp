// The single-copy guard on Windows: a named block of 4 bytes in the paging file holds the main
// window handle of the copy that registered first. A later start finds it there, restores that
// window, brings its last active pop-up to the front, and ends. The system removes the block
// when the last copy holding it ends (also after a crash), so a new start finds none.
#include "core/instance_guard.h"

#include <windows.h>

#include "core/win32/wide.h"

namespace brenik {

namespace {

constexpr DWORD kBlockSize = 4;

// Window handles have 32 significant bits (sign-extended), so the block holds one.
HWND HandleFromBlock(volatile const LONG* view) {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(*view));
}

}  // namespace

// The socket folder of other systems: no folder is needed here.
int GuardSocketFolder(std::string& folder) {
    folder.clear();
    return 0;
}

// One name for every copy on this desktop session, whatever its files folder.
std::string GuardSocketName(const std::string&) {
    return kInstanceGuardGuid;
}

InstanceGuard::InstanceGuard(const std::string&, const std::string&) {}

InstanceGuard::~InstanceGuard() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (block_ != nullptr) CloseHandle(block_);
}

InstanceGuard::Outcome InstanceGuard::Fail(const std::string& what, int err) {
    error_ = what + " (Windows error " + std::to_string(err) + ")";
    return Outcome::Failed;
}

InstanceGuard::Outcome InstanceGuard::Acquire(int) {
    if (view_ == nullptr) {
        const std::wstring name = win32::Widen(kInstanceGuardGuid);
        bool created = false;
        HANDLE block = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        if (block == nullptr) {
            block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       kBlockSize, name.c_str());
            if (block == nullptr)
                return Fail("Unable to create the single-copy block", static_cast<int>(GetLastError()));
            created = true;
        }
        void* view = MapViewOfFile(block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
        if (view == nullptr) {
            const DWORD err = GetLastError();
            CloseHandle(block);
            return Fail("Unable to map the single-copy block", static_cast<int>(err));
        }
        if (created) *static_cast<volatile LONG*>(view) = 0;
        block_ = block;
        view_ = view;
    }
    HWND running = HandleFromBlock(static_cast<volatile const LONG*>(view_));
    if (running == nullptr) return Outcome::First;
    // Another copy registered its window: restore it (synchronously), then bring forward the
    // pop-up it last had active, when that is a visible, enabled window of its own.
    SendMessageW(running, WM_SYSCOMMAND, SC_RESTORE, 0);
    HWND popup = GetLastActivePopup(running);
    if (popup != nullptr && popup != running && IsWindowVisible(popup) && IsWindowEnabled(popup))
        SetForegroundWindow(popup);
    answered_ = true;
    return Outcome::Running;
}

void InstanceGuard::PublishWindow(std::uintptr_t nativeWindow) {
    if (view_ == nullptr) return;
    auto* block = static_cast<volatile LONG*>(view_);
    if (*block == 0) *block = static_cast<LONG>(static_cast<INT_PTR>(nativeWindow));
}

// The Windows guard has no socket: the window handle in the block is the way in.
int InstanceGuard::AcceptPeer() {
    return -1;
}

InstanceGuard::Request InstanceGuard::ReadRequest(int, std::string&) {
    return Request::Drop;
}

void InstanceGuard::AnswerRaise(int) {}

}  // namespace brenik
