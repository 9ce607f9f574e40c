// The presenter of the main window: every rule of what the window shows and in which order, over
// the operations of ops/ (network and serial sessions) and the passive views of
// present/views.h. It turns the operations' outcome values into the texts of the language table
// it is given. The window (ui/) only wires widgets, commands and timers to it.
//
// Names of the window's own description, where they map here: btn_NetScan is NetScanCommand,
// btn_NetSet NetSetCommand, btn_NetRead NetReadCommand, btn_NetDefault NetDefaultCommand,
// btn_ComRead / btn_ComSet ComCommand, btn_OpenCom / btn_CloseCom OpenComCommand /
// CloseComCommand, "Refresh Local IP" RefreshLocalIps; UdpSvrRead is OnDatagram; cm1's
// OnReceiveData reaches ComReceive and tmr_ComRcv's OnTimer ComRcvTimeout.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatcher.h"
#include "ops/net_session.h"
#include "ops/serial_session.h"
#include "present/texts.h"
#include "present/views.h"

namespace brenik {

// How a network set ended; the log already holds the matching text.
enum class NetSetOutcome {
    Sent,          // lang_Ts_NetSetOk1 + MAC + lang_Ts_NetSetOk2
    NoSelection,   // lang_Ts_NoSelected
    ParamFailure,  // lang_Ts_ParamDealFailure added
    SendFailure,   // lang_Ts_UdpSendFailure (also when no endpoint heard the module)
};

struct PresenterViews {
    IViews& views;
    IDeviceList& devices;
    IParamForm& form;
    IComTimer& timer;
    IComPortList& ports;
};

class MainPresenter {
  public:
    // Creates no network session yet (OpenNetSession). `dispatcher` and `port` must outlive it.
    MainPresenter(PresenterViews views, IDispatcher& dispatcher, TComm& port,
                  EndpointSetOptions netOptions = {});
    ~MainPresenter();
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    void SetTexts(const TLangList* table) { texts_.SetTable(table); }
    const Texts& GetTexts() const { return texts_; }

    // ---- LAN
    // Creates the network session with one endpoint per local address. When that raises, no
    // session is kept and the error reaches the caller.
    void OpenNetSession();
    void CloseNetSession() { net_.reset(); }
    // The endpoints' options for sessions opened from now on (tests give loopback addresses
    // and their own port).
    void SetNetOptions(EndpointSetOptions options) { netOptions_ = std::move(options); }
    NetSession* Net() const { return net_.get(); }

    // The search command: with a session, clears the rows and PeerIpList, HexSet(""),
    // LogSet(lang_Ts_DidNotSearch), then NetSearch(). Without one (its creation failed), the
    // same views and then the send-failure text.
    bool NetScanCommand();
    bool SearchCommand();
    // Broadcasts the search request from every endpoint in order, each shown in the data
    // stream. False (and lang_Ts_UdpSendFailure in the log) when a send failed.
    bool NetSearch();
    // One received datagram, already recorded by the session.
    void OnDatagram(const NetReceived& received);
    // HexSet(""), then NetSet (the send-failure text without a session).
    NetSetOutcome NetSetCommand(std::string_view setCode = kDefaultSetCode);
    // Sends the form's parameters to the selected module through the endpoint that first heard
    // a datagram from the module's IP in this search.
    NetSetOutcome NetSet(std::string_view setCode = kDefaultSetCode);
    // The network read: the selected row's stored reply shown again; nothing is sent. With no
    // row selected, LogSet(lang_Hint_NetDev) and false.
    bool NetReadCommand();
    // The defaults into the form, then the network set.
    NetSetOutcome NetDefaultCommand(std::string_view setCode);
    // Decodes a 35-byte reply into the form and replaces the log with the "shown" text; on
    // failure adds lang_Ts_ParamDealFailure.
    void ShowNetReply(ByteView reply);
    // The same for a reply decoded when it arrived.
    void ShowNetReply(const SearchReply& reply);
    // The device of the selected row (row i is the i-th device found in this search); null
    // without a selection or a session.
    const FoundDevice* SelectedDevice() const;
    // "Refresh Local IP": the endpoints again (the session is created when it was missing),
    // then the addresses in the log. An error of the endpoints reaches the caller.
    void RefreshLocalIps();

    // ---- serial
    // Drop-down of the port list: clear the items, then append the ports of this machine.
    void RefillComList();
    // Close-up of the port list: select the first item when none is selected.
    void ComListCloseUp();
    // Closes the port, opens the chosen one at 9600 baud 8N1. An error is not shown.
    bool ComOpen();
    void ComClose();
    // Writes the block and shows it in the data stream, or logs the send failure. True when the
    // block left.
    bool ComSend(ByteView bytes);
    // Builds the serial set frame from the form (an empty ID becomes "0" in the form first) and
    // sends it; the param-failure text when it cannot be built. True when the frame left.
    bool ComSendSet();
    // One block from the port: show it, stop the reply timer, report a "K" or show a 32-byte
    // reply in the form.
    ComBlock ComReceive(ByteView block);
    // The reply timer fired.
    void ComRcvTimeout();
    void OpenComCommand();
    void CloseComCommand();
    // The serial commands up to their wait: log "operating", open, send the read request (or
    // the set frame), enable the reply timer. Only a frame that left waits for a reply: when
    // nothing was sent (no port, a value that does not encode, a failed write) the timer stays
    // off and the result is false.
    bool BeginComRead();
    bool BeginComSet();
    // The whole serial command: Begin..., then `wait(kComWaitMs)` with events flowing, then
    // close; when nothing was sent the port is closed at once, without the wait. `wait`
    // returns false when the window went away meanwhile (nothing more is done).
    void ComCommand(bool read, const std::function<bool(int ms)>& wait);

    bool ComOpened() const { return serial_.IsOpen(); }
    const std::optional<ComOpenFailure>& LastOpenFailure() const {
        return serial_.LastOpenFailure();
    }

  private:
    std::string T(std::string_view key) const { return texts_(key); }

    IViews& views_;
    IDeviceList& devices_;
    IParamForm& form_;
    IComTimer& timer_;
    IComPortList& ports_;
    IDispatcher& dispatcher_;
    EndpointSetOptions netOptions_;
    Texts texts_;
    std::unique_ptr<NetSession> net_;
    SerialSession serial_;
};

}  // namespace brenik
