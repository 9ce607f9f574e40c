#include "present/main_presenter.h"

#include <algorithm>
#include <exception>

#include "params/param_form.h"
#include "protocol/frames.h"
#include "serial/port_list.h"

namespace brenik {

MainPresenter::MainPresenter(PresenterViews views, IDispatcher& dispatcher, TComm& port,
                             EndpointSetOptions netOptions)
    : views_(views.views),
      devices_(views.devices),
      form_(views.form),
      timer_(views.timer),
      ports_(views.ports),
      dispatcher_(dispatcher),
      netOptions_(std::move(netOptions)),
      serial_(port) {
    port.OnReceiveData = [this](TComm&, const Bytes& block) { ComReceive(block); };
}

MainPresenter::~MainPresenter() {
    net_.reset();
    serial_.Port().OnReceiveData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// LAN

void MainPresenter::OpenNetSession() {
    auto session = std::make_unique<NetSession>(dispatcher_, netOptions_);
    session->SetListener([this](const NetReceived& r) { OnDatagram(r); });
    session->OpenEndpoints();  // an error drops the half-opened session
    net_ = std::move(session);
}

bool MainPresenter::NetScanCommand() {
    if (net_) return SearchCommand();
    // No session (its creation failed at start-up): nothing can be sent.
    devices_.ClearRows();
    views_.HexSet("");
    views_.LogSet(T("lang_Ts_DidNotSearch"));
    views_.LogSet(T("lang_Ts_UdpSendFailure"));
    return false;
}

bool MainPresenter::SearchCommand() {
    // Rows, PeerIpList, the data-stream view, the hint, then the broadcasts.
    devices_.ClearRows();
    if (net_) net_->ClearPeers();
    views_.HexSet("");
    views_.LogSet(T("lang_Ts_DidNotSearch"));
    return NetSearch();
}

bool MainPresenter::NetSearch() {
    if (!net_) {
        views_.LogSet(T("lang_Ts_UdpSendFailure"));
        return false;
    }
    const std::string hex = TextToHexText(SearchText);
    NetSendResult r = net_->SendSearch();
    for (const auto& ip : r.Through) views_.HexAdd(UdpSendText(texts_, ip, hex));
    if (!r.ok()) {
        views_.LogSet(T("lang_Ts_UdpSendFailure"));
        return false;
    }
    return true;
}

void MainPresenter::OnDatagram(const NetReceived& r) {
    views_.HexAdd(
        UdpReceiveText(texts_, r.Binding.LocalIp, r.Binding.PeerIp, BytesToHexText(r.Data)));
    if (r.Device == nullptr) return;
    const SearchReply& reply = r.Device->Decoded;
    devices_.AddRow(reply.IpText(), reply.MacText(), reply.VersionText());
    if (devices_.RowCount() == 1) {
        ShowNetReply(reply);
        devices_.SelectRow(0);
    }
}

void MainPresenter::ShowNetReply(ByteView reply) {
    const auto decoded = DecodeSearchReply(reply);
    if (!decoded) {
        views_.LogAdd(T("lang_Ts_ParamDealFailure"));
        return;
    }
    ShowNetReply(*decoded);
}

void MainPresenter::ShowNetReply(const SearchReply& reply) {
    try {
        // Every value is converted before the first control changes.
        ParamForm shown = ShowParams(reply.Params);
        form_.SetForm(shown);
    } catch (const std::exception&) {
        views_.LogAdd(T("lang_Ts_ParamDealFailure"));
        return;
    }
    views_.LogSet(T("lang_Ts_ParamHasShew") + T("lang_Ts_ParamHasShew_Net"));
}

NetSetOutcome MainPresenter::NetSetCommand(std::string_view setCode) {
    views_.HexSet("");
    if (!net_) {
        views_.LogSet(T("lang_Ts_UdpSendFailure"));
        return NetSetOutcome::SendFailure;
    }
    return NetSet(setCode);
}

const FoundDevice* MainPresenter::SelectedDevice() const {
    const int row = devices_.SelectedRow();
    if (row < 0 || !net_) return nullptr;
    const auto& found = net_->Devices();
    // Row i of the list is the i-th device found in this search.
    return static_cast<std::size_t>(row) < found.size() ? &found[static_cast<std::size_t>(row)]
                                                        : nullptr;
}

NetSetOutcome MainPresenter::NetSet(std::string_view setCode) {
    if (devices_.SelectedRow() < 0) {
        views_.LogSet(T("lang_Ts_NoSelected"));
        return NetSetOutcome::NoSelection;
    }
    const FoundDevice* device = SelectedDevice();
    const FormRead read = ReadParamsFromControls(form_.GetForm());
    // Without a session there is no device to take the MAC from; the form is judged first.
    const MacBytes mac = device != nullptr ? device->Decoded.Mac : MacBytes{};
    const auto frame = read.ok() ? BuildNetSetFrame(mac, *read.params, setCode) : std::nullopt;
    if (!frame || (net_ && device == nullptr)) {
        views_.LogAdd(T("lang_Ts_ParamDealFailure"));
        return NetSetOutcome::ParamFailure;
    }
    if (!net_) {
        views_.LogSet(T("lang_Ts_UdpSendFailure"));
        return NetSetOutcome::SendFailure;
    }
    // The window's rule: the endpoint that first heard a datagram from the module's IP.
    const std::string local = net_->PeerIpValue(device->Decoded.IpText());
    NetSendResult r = net_->SendThrough(local, *frame);
    for (const auto& ip : r.Through) views_.HexAdd(UdpSendText(texts_, ip, BytesToHexText(*frame)));
    // No endpoint with the address that heard this module: nothing went out, so this is a
    // send failure, not a success.
    if (!r.ok()) {
        views_.LogSet(T("lang_Ts_UdpSendFailure"));
        return NetSetOutcome::SendFailure;
    }
    // The records of this module now hold what was sent: selecting its row again shows it,
    // and a later set built from the form does not bring back the values of the search.
    // The row texts stay until the next search.
    ParamBlock sent{};
    std::copy_n(frame->begin() + kNetSetParamsOffset, kParamBlockLen, sent.begin());
    net_->RecordSentParams(mac, sent);
    views_.LogSet(T("lang_Ts_NetSetOk1") + device->Decoded.MacText() + T("lang_Ts_NetSetOk2"));
    return NetSetOutcome::Sent;
}

bool MainPresenter::NetReadCommand() {
    if (devices_.SelectedRow() < 0) {
        views_.LogSet(T("lang_Hint_NetDev"));
        return false;
    }
    const FoundDevice* device = SelectedDevice();
    if (device == nullptr) {
        views_.LogAdd(T("lang_Ts_ParamDealFailure"));
        return true;
    }
    // The reply as it was decoded when it arrived.
    ShowNetReply(device->Decoded);
    return true;
}

NetSetOutcome MainPresenter::NetDefaultCommand(std::string_view setCode) {
    form_.SetForm(LoadDefaultParams());
    return NetSetCommand(setCode);
}

void MainPresenter::RefreshLocalIps() {
    // A session that could not be created at start-up (port taken) is created now, so that the
    // refresh the send-failure text asks for also recovers from that.
    if (net_)
        net_->OpenEndpoints();
    else
        OpenNetSession();
    const auto& eps = net_->Endpoints();
    if (!eps.empty()) {
        views_.LogSet(T("lang_Ts_LocalIpF5_1"));
        for (const auto& ep : eps) {
            if (ep) views_.LogAdd(ep->LocalIp());
        }
        views_.LogAdd(T("lang_Ts_LocalIpF5_2"));
    }
    if (eps.size() == 1 && eps[0] && eps[0]->LocalIp() == "127.0.0.1")
        views_.LogSet(T("lang_Ts_LocalIpF5_3"));
}

// ---------------------------------------------------------------------------------------------
// Serial

void MainPresenter::RefillComList() {
    ports_.ClearItems();
    for (const auto& name : ListComPorts()) ports_.AddItem(name);
}

void MainPresenter::ComListCloseUp() {
    if (ports_.SelectedIndex() < 0 && !ports_.Items().empty()) ports_.SelectIndex(0);
}

bool MainPresenter::ComOpen() {
    return serial_.Open(ports_.SelectedText());
}

void MainPresenter::ComClose() {
    serial_.Close();
}

bool MainPresenter::ComSend(ByteView bytes) {
    if (!serial_.Send(bytes)) {
        views_.LogAdd(T("lang_Ts_ComSendFailure"));
        return false;
    }
    views_.HexSet(ComSendText(texts_, bytes));
    return true;
}

bool MainPresenter::ComSendSet() {
    try {
        ParamForm form = form_.GetForm();
        if (form.ID.empty()) {  // an empty ID is sent as 0, and the user sees it in edt_ID
            form.ID = "0";
            form_.SetFormText(&ParamForm::ID, form.ID);
        }
        const FormRead read = ReadParamsFromControls(form);
        if (!read.ok()) {
            views_.LogAdd(T("lang_Ts_ParamDealFailure"));
            return false;
        }
        return ComSend(BuildComSetFrame(*read.params));
    } catch (...) {
        // Discarded without a message, as every error of this step.
        return false;
    }
}

ComBlock MainPresenter::ComReceive(ByteView block) {
    ComBlock result;
    views_.HexAdd(ComReceiveText(texts_, block));
    timer_.Disable();
    try {
        result = ClassifyComBlock(block);
        switch (result.kind) {
            case ComBlockKind::SetAck:
                views_.LogAdd(T("lang_Ts_ComSetOk"));
                break;
            case ComBlockKind::BadReply:
                views_.LogAdd(T("lang_DataHeadOrChkErr"));
                break;
            case ComBlockKind::ReadReply:
                try {
                    form_.SetForm(ShowParams(*result.params));
                    views_.LogSet(T("lang_Ts_ParamHasShew") + T("lang_Ts_ParamHasShew_Com"));
                } catch (...) {
                    views_.LogAdd(T("lang_Ts_ParamDealFailure"));
                }
                break;
            case ComBlockKind::Other:
                break;
        }
    } catch (...) {
        result = ComBlock{};
    }
    return result;
}

void MainPresenter::ComRcvTimeout() {
    views_.LogAdd(T("lang_Ts_ComRcvTimeOut"));
    timer_.Disable();
}

void MainPresenter::OpenComCommand() {
    if (!ComOpen()) views_.LogAdd(T("lang_ComIsNo"));
}

void MainPresenter::CloseComCommand() {
    ComClose();
}

bool MainPresenter::BeginComRead() {
    views_.LogSet(T("lang_Ts_Doing"));
    OpenComCommand();
    if (!ComSend(kComReadRequest)) return false;
    timer_.Enable();
    return true;
}

bool MainPresenter::BeginComSet() {
    views_.LogSet(T("lang_Ts_Doing"));
    OpenComCommand();
    if (!ComSendSet()) return false;
    timer_.Enable();
    return true;
}

void MainPresenter::ComCommand(bool read, const std::function<bool(int ms)>& wait) {
    const bool sent = read ? BeginComRead() : BeginComSet();
    // Replies, the reply timer and other commands are handled during the wait. With nothing
    // sent there is no reply to wait for (and no timeout to report).
    if (sent && !wait(kComWaitMs)) return;
    CloseComCommand();
}

}  // namespace brenik
