// One running copy per files folder: the first copy listens on a Unix socket named from the
// resolved files folder; a later start connects, asks it to restore and raise its window, and
// ends. A lock file beside the socket serialises the check-and-listen of copies that start
// at the same moment; a socket left by a copy that crashed is removed and taken over. No Qt:
// the window watches ListenFd() and the peers' descriptors with its own event loop. One
// implementation file per platform (linux/instance_guard.cpp here).
#pragma once

#include <cstdint>
#include <string>

namespace brenik {

inline constexpr const char* kInstanceGuardGuid = "{C2788084-01D4-4742-82A1-5756432E5EBE}";

// The folder for the guard's socket: $XDG_RUNTIME_DIR when it is set, absolute, a folder of
// this user and closed to others; otherwise ~/.cache/brenik-setup ($HOME, else the account's home),
// created with mode 0700 and used only when it is a real folder owned by this user and closed
// to others, with the home and ~/.cache this user's (or root's) and not writable by others.
// Returns 0 or an errno value; folder then names the folder that could not be used.
int GuardSocketFolder(std::string& folder);

// The socket's name for a files folder: the GUID and a short hash of the folder's resolved
// path (links and "..", so every way of naming one folder gives one name).
std::string GuardSocketName(const std::string& filesFolder);

class InstanceGuard {
  public:
    enum class Outcome {
        First,    // no other copy: this one listens now
        Running,  // another copy runs; it was asked to raise its window
        Failed,   // the guard could not be set up: see ErrorText()
    };
    // What a connected peer sent so far.
    enum class Request { Incomplete, Raise, Drop };

    // socketFolder empty: GuardSocketFolder(). The key is the files folder.
    InstanceGuard(const std::string& socketFolder, const std::string& filesFolder);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Connects to a running copy (whose socket must belong to this user) and asks it to raise
    // its window, waiting for its answer up to replyTimeoutMs; or, when none answers the
    // connection, listens. Once listening, First again.
    Outcome Acquire(int replyTimeoutMs);
    bool Answered() const { return answered_; }  // the running copy answered the request
    // The first copy's main window, once it exists, for later starts to restore and bring to
    // the front (Windows: its handle in the shared block; elsewhere the listening socket
    // answers and this does nothing).
    void PublishWindow(std::uintptr_t nativeWindow);
    bool Listening() const { return listenFd_ >= 0; }
    const std::string& SocketPath() const { return socketPath_; }
    const std::string& LockPath() const { return lockPath_; }
    const std::string& ErrorText() const { return error_; }

    // The listening socket (non-blocking), -1 while not listening.
    int ListenFd() const { return listenFd_; }
    // A connection waiting on ListenFd() from a process of this user, non-blocking; -1 when
    // none is waiting (connections of other users are closed here).
    int AcceptPeer();
    // Reads what the peer sent; buffer keeps a partial line between calls. Raise: the peer
    // asked to raise the window; answer it with AnswerRaise. Drop: close the peer.
    static Request ReadRequest(int peerFd, std::string& buffer);
    static void AnswerRaise(int peerFd);

  private:
    Outcome Fail(const std::string& what, int err);

    std::string socketPath_, lockPath_, error_;
    int listenFd_ = -1;
    void* block_ = nullptr;  // Windows: the shared block's handle and this copy's view of it
    void* view_ = nullptr;
    bool answered_ = false;
};

}  // namespace brenik
