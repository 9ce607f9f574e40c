// One running copy: the first copy registers; a later start asks it to restore and raise its
// window, and ends. No toolkit and no system types here: the window publishes its native
// handle, watches WakeHandle() with its own event loop and calls ServeRequests() when it is
// signalled. One implementation file per platform:
// - linux/instance_guard.cpp: one copy per files folder. The first copy listens on a Unix
//   socket named from the resolved files folder (linux/guard_socket.h); a later start
//   connects and asks it to raise its window. A lock file beside the socket serialises the
//   check-and-listen of copies that start at the same moment; a socket left by a copy that
//   crashed is removed and taken over.
// - win32/instance_guard.cpp: a named 4-byte shared block holding the first copy's main
//   window; a later start sends that window the restore command and brings its last active
//   pop-up to the front. The system delivers the command: there is nothing to serve. A named
//   lock, held from the check until the window is published, makes starts take turns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brenik {

inline constexpr const char* kInstanceGuardGuid = "{C2788084-01D4-4742-82A1-5756432E5EBE}";

class InstanceGuard {
  public:
    enum class Outcome {
        First,    // no other copy: this one registers (and serves later starts)
        Running,  // another copy runs; it was asked to restore and raise its window
        Failed,   // the guard could not be set up: see ErrorText()
    };

    // Linux: the socket's folder (empty: the user's private runtime folder) and the files
    // folder whose copies are counted. Windows: one copy per session; both are unused.
    InstanceGuard(const std::string& socketFolder, const std::string& filesFolder);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Finds a running copy and asks it to restore and raise its window, or registers this
    // copy. Waits up to replyTimeoutMs for a copy's answer (Linux) or for the window of a copy
    // that is starting (Windows); after that the start counts as Running, not answered. Once
    // registered, First again.
    Outcome Acquire(int replyTimeoutMs);
    bool Answered() const { return answered_; }  // the running copy took the request
    bool Listening() const;                      // this copy is the one later starts find
    // Linux: the socket and its lock file. Windows: the shared block's name, no lock file.
    const std::string& SocketPath() const { return socketPath_; }
    const std::string& LockPath() const { return lockPath_; }
    const std::string& ErrorText() const { return error_; }

    // The registered copy's main window, as soon as it exists (Windows: written into the
    // shared block, which held 0 until then, and the lock let go: on the thread that called
    // Acquire; Linux: nothing, the socket stands for the window).
    void PublishWindow(std::uintptr_t nativeWindow);

    // What the window's event loop watches for later starts (Linux: a descriptor that becomes
    // readable when a later start connects or sends, or a waiting one is due to be dropped);
    // -1 when there is nothing to watch (Windows, or not registered).
    long long WakeHandle() const;
    // Serves what later starts sent, without blocking: each one's request to raise the window
    // calls `raise` and is answered; anything else, and a start that sends nothing for 5 s,
    // is dropped. Called when WakeHandle() is signalled.
    void ServeRequests(const std::function<void()>& raise);

  private:
    struct Platform;  // defined by the platform's file

    Outcome Fail(const std::string& what, int err);
    Outcome OpenBlock();  // Windows: opens or creates the shared block

    std::unique_ptr<Platform> platform_;
    std::string socketPath_, lockPath_, error_;
    bool answered_ = false;
};

}  // namespace brenik
