/*
 * Keeps one UdpEndpoint per local address and runs a device search over them: SetupUdpSvrs builds
 * the endpoints, and NetSearch broadcasts the search request from each. Every datagram reaches
 * UdpSvrRead, which logs it, notes "peer=local" in PeerIpList and turns each search reply into a
 * device row plus a record. Rows and records_ grow together, so row i matches records_[i].
 * NetReadSelected and NetSet start from the selected row.
 */
#include "net/udp_svr_lst.h"

#include <algorithm>
#include <exception>

#include "lang/lang.h"
#include "net/local_ips.h"

namespace brenik {

namespace {
constexpr std::string_view kRightArrow = "\u2192";
constexpr std::string_view kLeftArrow = "\u2190";
constexpr std::string_view kCrLf = "\r\n";
}  // namespace

// Three lines joined by CR LF: the label, then "local→broadcast address", then the hex text.
std::string UdpSendText(std::string_view localIp, std::string_view hexText) {
    std::string s = LangText("lang_Ts_UdpBroadcast");
    s += kCrLf;
    s += localIp;
    s += kRightArrow;
    s += ConfigBroadcastAddress;
    s += kCrLf;
    s += hexText;
    return s;
}

std::string UdpReceiveText(std::string_view localIp, std::string_view peerIp,
                           std::string_view hexText) {
    std::string s = LangText("lang_Ts_UdpReceive");
    s += kCrLf;
    s += localIp;
    s += kLeftArrow;
    s += peerIp;
    s += kCrLf;
    s += hexText;
    return s;
}

void ParseNetReply(ByteView reply, IParamForm& form, IViews& views) {
    try {
        auto decoded = DecodeSearchReply(reply);
        // An undecodable reply takes the same path as a decoding exception: the failure is added
        // to the log and the form is left untouched.
        if (!decoded) throw std::length_error("not a search reply");
        // Every value is decoded before the first control changes.
        ParamForm shown = ShowParams(decoded->Params);
        form.SetForm(shown);
    } catch (const std::exception&) {
        views.LogAdd(LangText("lang_Ts_ParamDealFailure"));
        return;
    }
    // Reached only when the form was set; it replaces the whole log.
    views.LogSet(LangText("lang_Ts_ParamHasShew") + LangText("lang_Ts_ParamHasShew_Net"));
}

bool NetReadSelected(const IDeviceList& devices, const DeviceRecordList& records, IParamForm& form,
                     IViews& views) {
    int row = devices.SelectedRow();
    if (row < 0) {
        views.LogSet(LangText("lang_Hint_NetDev"));
        return false;
    }
    // A selected row without a record is reported as a failure rather than read.
    if (static_cast<std::size_t>(row) >= records.size()) {
        views.LogAdd(LangText("lang_Ts_ParamDealFailure"));
        return false;
    }
    // The reply is copied out of the record list before it is parsed.
    auto copy = records[static_cast<std::size_t>(row)].Reply;
    ParseNetReply(copy, form, views);
    return true;
}

TUdpSvrLst::TUdpSvrLst(IDispatcher& dispatcher, IViews& views, IDeviceList& devices,
                       IParamForm& form, DeviceRecordList& records, UdpSvrLstOptions options)
    : dispatcher_(dispatcher),
      views_(views),
      devices_(devices),
      form_(form),
      records_(records),
      options_(std::move(options)) {
    // If any Open throws, the endpoints already made are closed before the error is passed on.
    try {
        SetupUdpSvrs();
    } catch (...) {
        CloseAll();
        throw;
    }
}

TUdpSvrLst::~TUdpSvrLst() {
    CloseAll();
}

void TUdpSvrLst::CloseAll() {
    // Endpoints are released in reverse order of creation; each reset runs that endpoint's
    // destructor, which closes it.
    for (auto it = udpSvrs_.rbegin(); it != udpSvrs_.rend(); ++it) it->reset();
    udpSvrs_.clear();
}

void TUdpSvrLst::SetupUdpSvrs() {
    // All old sockets are closed before any new one is bound.
    CloseAll();
    std::vector<std::string> ips;
    // A supplied list is cut to the same cap that GetLocalIpList applies. If the addresses cannot
    // be read, ips stays empty and no endpoint is made.
    if (options_.LocalIps) {
        ips = options_.LocalIps();
        if (ips.size() > static_cast<std::size_t>(kMaxLocalIps))
            ips.resize(static_cast<std::size_t>(kMaxLocalIps));
    } else {
        GetLocalIpList(ips);
    }
    // Slots left null by a failed Open make NetSearch and NetSet throw on their null check and
    // report a send failure.
    udpSvrs_.resize(ips.size());
    // One handler for all endpoints; the binding tells which endpoint received the datagram.
    auto onRead = [this](ByteView data, const UdpBinding& b) { UdpSvrRead(data, b); };
    for (std::size_t i = 0; i < ips.size(); ++i) {
        udpSvrs_[i] = std::make_unique<UdpEndpoint>(ips[i], dispatcher_, onRead, options_.Port);
        udpSvrs_[i]->Open();  // an error leaves this one unbound and the rest without endpoint
    }
}

std::string TUdpSvrLst::PeerIpValue(std::string_view sender) const {
    for (const auto& entry : PeerIpList) {
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        if (std::string_view(entry).substr(0, eq) == sender) return entry.substr(eq + 1);
    }
    return {};
}

bool TUdpSvrLst::SearchCommand() {
    devices_.ClearRows();
    // Old rows, peers and hex are cleared before broadcasting, so the replies to this search fill
    // fresh lists.
    PeerIpList.clear();
    views_.HexSet("");
    views_.LogSet(LangText("lang_Ts_DidNotSearch"));
    return NetSearch();
}

bool TUdpSvrLst::NetSearch() {
    records_.clear();
    const Bytes request = SearchRequestBytes();
    const std::string hex = TextToHexText(SearchText);
    try {
        for (auto& ep : udpSvrs_) {
            if (!ep) throw ESocketError("no endpoint for this address");
            // LocalIp opens an unbound endpoint; if that open fails, the search ends as a send
            // failure after the earlier endpoints have already sent.
            const std::string& ip = ep->LocalIp();
            views_.HexAdd(UdpSendText(ip, hex));
            ep->Send(ConfigBroadcastAddress, options_.Port, request);
        }
    } catch (const std::exception&) {
        views_.LogSet(LangText("lang_Ts_UdpSendFailure"));
        return false;
    }
    return true;
}

void TUdpSvrLst::UdpSvrRead(ByteView data, const UdpBinding& binding) {
    if (data.empty()) return;
    views_.HexAdd(UdpReceiveText(binding.LocalIp, binding.PeerIp, BytesToHexText(data)));
    PeerIpList.push_back(binding.PeerIp + "=" + binding.LocalIp);
    // Every datagram is logged and its sender noted, but only one of exactly kSearchReplyLen bytes
    // becomes a device.
    if (data.size() != kSearchReplyLen) return;

    DeviceRecord record;
    std::copy(data.begin(), data.end(), record.Reply.begin());
    record.LocalIp = binding.LocalIp;
    record.PeerIp = binding.PeerIp;
    auto reply = DecodeSearchReply(record.Reply);
    devices_.AddRow(reply->IpText(), reply->MacText(), reply->VersionText());
    // The first reply of a search fills the form and selects itself.
    if (devices_.RowCount() == 1) {
        ParseNetReply(record.Reply, form_, views_);
        devices_.SelectRow(0);
    }
    // The record is added right after its row, keeping the row and record indices equal.
    records_.push_back(std::move(record));
}

NetSetOutcome TUdpSvrLst::NetSet(std::string_view setCode) {
    const int row = devices_.SelectedRow();
    if (row < 0) {
        views_.LogSet(LangText("lang_Ts_NoSelected"));
        return NetSetOutcome::NoSelection;
    }
    const std::string mac = devices_.RowMac(row);
    const auto macBytes = MacBytesFromText(mac);
    const FormRead read = ReadParamsFromControls(form_.GetForm());
    const auto frame =
        macBytes && read.ok() ? BuildNetSetFrame(*macBytes, *read.params, setCode) : std::nullopt;
    if (!frame) {
        views_.LogAdd(LangText("lang_Ts_ParamDealFailure"));
        return NetSetOutcome::ParamFailure;
    }
    // The endpoint address noted for the sender whose address equals the row's IP text. If none
    // was noted, no endpoint matches and sent stays 0.
    const std::string local = PeerIpValue(devices_.RowIp(row));
    int sent = 0;
    try {
        for (auto& ep : udpSvrs_) {
            if (!ep) throw ESocketError("no endpoint for this address");
            // Only the endpoint that heard this module sends, though the frame still goes to the
            // broadcast address.
            if (ep->LocalIp() != local) continue;
            ep->Send(ConfigBroadcastAddress, options_.Port, *frame);
            views_.HexAdd(UdpSendText(ep->LocalIp(), BytesToHexText(*frame)));
            ++sent;
        }
    } catch (const std::exception&) {
        views_.LogSet(LangText("lang_Ts_UdpSendFailure"));
        return NetSetOutcome::SendFailure;
    }
    // No endpoint with the address that heard this module: nothing went out, so this is a
    // send failure, not a success.
    if (sent == 0) {
        views_.LogSet(LangText("lang_Ts_UdpSendFailure"));
        return NetSetOutcome::SendFailure;
    }
    // The success text names the module's MAC.
    views_.LogSet(LangText("lang_Ts_NetSetOk1") + mac + LangText("lang_Ts_NetSetOk2"));
    return NetSetOutcome::Sent;
}

}  // namespace brenik
