// The UDP search object: one endpoint per local address, the search broadcast, the handling of
// every received datagram, the network set, and what a search leaves behind (device rows,
// device records, PeerIpList). Everything here runs on the main thread; the endpoints' receive
// threads reach UdpSvrRead only through the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatcher.h"
#include "core/views.h"
#include "net/udp_endpoint.h"
#include "params/param_form.h"
#include "protocol/frames.h"

namespace brenik {

// One search reply as received; record i belongs to row i of the device list.
struct DeviceRecord {
    std::array<std::uint8_t, kSearchReplyLen> Reply{};
    std::string LocalIp;  // the endpoint that heard it
    std::string PeerIp;   // the address it came from
};
// Owned by the window (or the CLI); filled by UdpSvrRead, emptied by NetSearch.
using DeviceRecordList = std::vector<DeviceRecord>;

struct UdpSvrLstOptions {
    // Local port of every endpoint and destination port of every datagram sent.
    std::uint16_t Port = ConfigPort;
    // Lists the local addresses; GetLocalIpList when empty. Tests give fixed lists.
    std::function<std::vector<std::string>()> LocalIps;
};

// How a network set ended; the log already holds the matching text.
enum class NetSetOutcome {
    Sent,          // lang_Ts_NetSetOk1 + MAC + lang_Ts_NetSetOk2
    NoSelection,   // lang_Ts_NoSelected
    ParamFailure,  // lang_Ts_ParamDealFailure added
    SendFailure,   // lang_Ts_UdpSendFailure (also when no endpoint heard the module)
};

class TUdpSvrLst {
  public:
    // Runs SetupUdpSvrs. If that raises, every endpoint is closed again and the error reaches
    // the caller. All references must outlive the object.
    TUdpSvrLst(IDispatcher& dispatcher, IViews& views, IDeviceList& devices, IParamForm& form,
               DeviceRecordList& records, UdpSvrLstOptions options = {});
    ~TUdpSvrLst();  // closes the endpoints from the last to the first
    TUdpSvrLst(const TUdpSvrLst&) = delete;
    TUdpSvrLst& operator=(const TUdpSvrLst&) = delete;

    // Closes every endpoint, lists the local addresses again and opens one endpoint per
    // address, in order. Raises the first error: endpoints opened before stay open, the one
    // that failed stays unbound in its place, later addresses get none (null entries).
    void SetupUdpSvrs();
    // Entry i belongs to address i of the last set-up; null when that address got none.
    const std::vector<std::unique_ptr<UdpEndpoint>>& UdpSvrs() const { return udpSvrs_; }

    // "sender=local" per non-empty datagram received, in arrival order; duplicates stay.
    std::vector<std::string> PeerIpList;
    // The local part of the first entry whose sender part equals `sender`; "" when none.
    std::string PeerIpValue(std::string_view sender) const;

    // The whole search command: clears the rows and PeerIpList, HexSet(""),
    // LogSet(lang_Ts_DidNotSearch), then NetSearch().
    bool SearchCommand();
    // Empties the device records and broadcasts the search request from every endpoint in
    // order. False (and lang_Ts_UdpSendFailure in the log) when a send failed.
    bool NetSearch();
    // Handles one received datagram (called for every endpoint's deliveries).
    void UdpSvrRead(ByteView data, const UdpBinding& binding);
    // Sends the form's parameters to the selected module through the endpoint that heard it.
    // `setCode`: the six characters of the set code (from the settings file).
    NetSetOutcome NetSet(std::string_view setCode = kDefaultSetCode);

  private:
    void CloseAll();

    IDispatcher& dispatcher_;
    IViews& views_;
    IDeviceList& devices_;
    IParamForm& form_;
    DeviceRecordList& records_;
    UdpSvrLstOptions options_;
    std::vector<std::unique_ptr<UdpEndpoint>> udpSvrs_;
};

// Decodes a 35-byte reply into the parameter form and replaces the log with
// lang_Ts_ParamHasShew + lang_Ts_ParamHasShew_Net; on failure adds lang_Ts_ParamDealFailure.
// Used for the first reply of a search and by the network read of a stored reply.
void ParseNetReply(ByteView reply, IParamForm& form, IViews& views);

// The network read (btn_NetRead): the selected row's stored reply through ParseNetReply; with
// no row selected, LogSet(lang_Hint_NetDev) and false. Nothing is sent.
bool NetReadSelected(const IDeviceList& devices, const DeviceRecordList& records, IParamForm& form,
                     IViews& views);

// The data-stream texts of one datagram sent / received (three lines, CR LF).
std::string UdpSendText(std::string_view localIp, std::string_view hexText);
std::string UdpReceiveText(std::string_view localIp, std::string_view peerIp,
                           std::string_view hexText);

}  // namespace brenik
