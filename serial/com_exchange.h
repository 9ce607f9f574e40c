// The serial configuration exchange: the port list, opening and closing the port of cm1,
// sending the read request and the set frame, and handling every received block. One
// implementation for the window, the command-line tool and the tests; the controls it reads
// and writes are the small interfaces below and those of core/views.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/views.h"
#include "protocol/encoding.h"
#include "protocol/params.h"
#include "serial/comm.h"
#include "serial/port_list.h"

namespace brenik {

// The reply timer tmr_ComRcv. Enabling it when it is already enabled does not restart its
// interval; when it fires, its handler calls TComExchange::ComRcvTimeout.
class IComTimer {
  public:
    virtual ~IComTimer() = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
};

// The port list cbb_SelectCom.
class IComPortList {
  public:
    virtual ~IComPortList() = default;
    virtual void ClearItems() = 0;  // also clears the selection
    virtual void AddItem(const std::string& text) = 0;
    virtual std::vector<std::string> Items() const = 0;
    virtual int SelectedIndex() const = 0;  // -1 when none
    virtual void SelectIndex(int index) = 0;
    virtual std::string SelectedText() const = 0;  // empty when none
};

inline constexpr int kComReplyTimeoutMs = 1500;  // interval of tmr_ComRcv
inline constexpr int kComWaitMs = 2000;          // the window's wait per serial command
inline constexpr std::uint32_t kComLinkBaud = 9600;
inline constexpr std::uint32_t kCm1ReadIntervalMs = 20;

// A port name from the list -> the device path that TComm opens: "/dev/" + name, or the name
// itself when it is an absolute path (a pseudo-terminal of brenik-sim). Empty stays empty.
std::string ComDevicePath(const std::string& portName);
// The design-time settings of the window's component cm1 (no hardware or XON/XOFF flow
// control, DTR and RTS raised, a block ends after 20 ms of idle line, no total timeouts).
void ConfigureCm1(TComm& cm1);

// What ComReceive made of a block (the window ignores it; the command-line tool ends its
// wait on SetAck or ReadReply).
enum class ComBlockKind {
    Other,      // shown only
    SetAck,     // the one byte "K"
    ReadReply,  // 32 bytes accepted and shown in the form
    BadReply,   // 32 bytes refused (header or checksum)
};
struct ComReceiveResult {
    ComBlockKind kind = ComBlockKind::Other;
    std::optional<TModuleParams> params;  // with ReadReply
};

// Why the last ComOpen failed; the window never shows it, the command-line tool does.
struct ComOpenFailure {
    std::string device;  // the path that was opened
    std::string text;    // the ECommsError text (or the text of another error)
    int err = 0;         // errno where the system gave one
    std::string detail;  // more about the reason where known ("in use by PID 1234 (minicom)")
};
// "cannot open /dev/ttyUSB0: ..." naming the reason: missing, busy (with the program holding
// the port where it is known), no permission (then the `dialout` group), or not a serial device.
std::string ComOpenFailureText(const ComOpenFailure& failure);

class TComExchange {
  public:
    TComExchange(TComm& cm1, IViews& views, IParamForm& form, IComTimer& timer,
                 IComPortList& ports);

    // Connects cm1's OnReceiveData to ComReceive (what the window's cm1ReceiveData does).
    void ConnectReceive();

    // Drop-down of the port list: clear the items, then append ListComPorts().
    void RefillComList();
    // Close-up of the port list: select the first item when none is selected.
    void ComListCloseUp();

    // Closes cm1, opens the chosen port at 9600 baud 8N1; stores and returns ComOpened. An
    // error is not shown (LastOpenFailure keeps it).
    bool ComOpen();
    void ComClose();
    // Writes the block through cm1 and shows it in the data-stream view, or logs the send
    // failure when no port is open.
    void ComSend(ByteView bytes);
    // Builds the serial set frame from the form and sends it (nothing when it cannot be built).
    void ComSendSet();
    // One block delivered by cm1: show it, stop the reply timer, report a "K" or parse a
    // 32-byte reply into the form.
    ComReceiveResult ComReceive(ByteView block);
    // The reply timer fired.
    void ComRcvTimeout();

    // The hidden commands "btn_OpenCom" and "btn_CloseCom".
    void OpenComCommand();
    void CloseComCommand();
    // The serial commands up to their wait: log "operating", open, send the read request (or
    // the set frame), enable the reply timer. The caller then waits (the window 2000 ms) with
    // events flowing and ends with CloseComCommand().
    void BeginComRead();
    void BeginComSet();

    bool ComOpened() const { return comOpened_; }
    const std::optional<ComOpenFailure>& LastOpenFailure() const { return lastOpenFailure_; }

  private:
    ComReceiveResult ShowComReply(ByteView reply);

    TComm& cm1_;
    IViews& views_;
    IParamForm& form_;
    IComTimer& timer_;
    IComPortList& ports_;
    bool comOpened_ = false;
    std::optional<ComOpenFailure> lastOpenFailure_;
};

}  // namespace brenik
