/*
 * Runs the serial read and set commands through cm1 and reports them in the views and the form.
 * BeginComRead and BeginComSet open the chosen port, send a frame and enable the reply timer. Each
 * block cm1 delivers reaches ComReceive through the handler that ConnectReceive installs.
 * ComReceive stops the timer and shows an acknowledgement or a parsed 32-byte reply; if nothing
 * arrives, ComRcvTimeout logs it. ComOpen records why an open failed, and ComOpenFailureText words
 * that record.
 */
#include "serial/com_exchange.h"

#include <cerrno>

#include "core/sys_error.h"
#include "lang/lang.h"
#include "protocol/frames.h"

namespace brenik {

namespace {

const char* kCrLf = "\r\n";

}  // namespace

std::string ComDevicePath(const std::string& portName) {
    // "ttyUSB0" becomes "/dev/ttyUSB0"; an absolute path and the empty name are returned
    // unchanged.
    if (portName.empty() || portName[0] == '/') return portName;
    return "/dev/" + portName;
}

// Unlike the CommLineSettings defaults, CTS and DSR flow and TxContinueOnXoff are off, and the
// read interval is 20 ms instead of 10.
void ConfigureCm1(TComm& cm1) {
    cm1.SetCommName("COM2");
    cm1.SetBaudRate(kComLinkBaud);
    cm1.SetParityCheck(false);
    cm1.SetOutx_CtsFlow(false);
    cm1.SetOutx_DsrFlow(false);
    cm1.SetDtrControl(TDtrControl::DtrEnable);
    cm1.SetDsrSensitivity(false);
    cm1.SetTxContinueOnXoff(false);
    cm1.SetOutx_XonXoffFlow(false);
    cm1.SetInx_XonXoffFlow(false);
    cm1.SetReplaceWhenParityError(false);
    cm1.SetIgnoreNullChar(false);
    cm1.SetRtsControl(TRtsControl::RtsEnable);
    cm1.SetXonLimit(10);
    cm1.SetXoffLimit(10);
    cm1.SetByteSize(TByteSize::_8);
    cm1.SetParity(TParity::None);
    cm1.SetStopBits(TStopBits::_1);
    cm1.SetXonChar(0x11);
    cm1.SetXoffChar(0x13);
    cm1.SetReplacedChar(0x00);
    cm1.SetReadIntervalTimeout(kCm1ReadIntervalMs);
    cm1.SetReadTotalTimeoutMultiplier(0);
    cm1.SetReadTotalTimeoutConstant(0);
    cm1.SetWriteTotalTimeoutMultiplier(0);
    cm1.SetWriteTotalTimeoutConstant(0);
}

std::string ComOpenFailureText(const ComOpenFailure& f) {
    std::string where = f.device.empty() ? std::string("no port chosen") : f.device;
    std::string s = "cannot open " + where + ": ";
    // The named reasons get the errno text appended, except ENOTTY and an EBUSY with a known
    // holder, which gets the detail instead. Any other errno, or a failure with no errno, is
    // reported by its text alone.
    switch (f.err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            s += f.device.empty() ? "no port name given" : "no such device (unplugged?)";
            break;
        case EBUSY:
            s += "the port is in use by another program";
            if (!f.detail.empty()) return s + "; " + f.detail;
            break;
        case EACCES:
        case EPERM:
            s += "permission denied; serial ports belong to the 'dialout' group: "
                 "sudo usermod -aG dialout $USER, then log in again";
            break;
        case ENOTTY:
            s += "not a serial device";
            break;
        default:
            s += f.err != 0 ? ErrnoText(f.err) : f.text;
            return s;
    }
    if (f.err != 0 && f.err != ENOTTY) s += " (" + ErrnoText(f.err) + ")";
    return s;
}

// Only references are kept, so all five objects must outlive the exchange.
TComExchange::TComExchange(TComm& cm1, IViews& views, IParamForm& form, IComTimer& timer,
                           IComPortList& ports)
    : cm1_(cm1), views_(views), form_(form), timer_(timer), ports_(ports) {}

void TComExchange::ConnectReceive() {
    cm1_.OnReceiveData = [this](TComm&, const Bytes& block) { ComReceive(block); };
}

void TComExchange::RefillComList() {
    ports_.ClearItems();
    for (const auto& name : ListComPorts()) ports_.AddItem(name);
}

void TComExchange::ComListCloseUp() {
    if (ports_.SelectedIndex() < 0 && !ports_.Items().empty()) ports_.SelectIndex(0);
}

bool TComExchange::ComOpen() {
    ComOpenFailure failure;
    try {
        cm1_.ClosePort();
        // The path is stored before opening so that a failure record names the device that was
        // tried.
        failure.device = ComDevicePath(ports_.SelectedText());
        cm1_.SetCommName(failure.device);
        cm1_.SetBaudRate(kComLinkBaud);
        cm1_.SetParityCheck(false);
        cm1_.SetParity(TParity::None);
        cm1_.SetByteSize(TByteSize::_8);
        cm1_.SetStopBits(TStopBits::_1);
        cm1_.OpenPort();
        comOpened_ = true;
        lastOpenFailure_.reset();
    } catch (const ECommsError& e) {
        failure.text = e.what();
        failure.err = e.Errno();
        failure.detail = e.Detail();
        comOpened_ = false;
        lastOpenFailure_ = failure;
    } catch (const std::exception& e) {
        failure.text = e.what();
        comOpened_ = false;
        lastOpenFailure_ = failure;
    }
    return comOpened_;
}

void TComExchange::ComClose() {
    cm1_.ClosePort();
    comOpened_ = false;
}

void TComExchange::ComSend(ByteView bytes) {
    if (!comOpened_) {
        views_.LogAdd(LangText("lang_Ts_ComSendFailure"));
        return;
    }
    // The count is 16-bit; the frames of this exchange are 2 and 31 bytes.
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
    (void)cm1_.SendData(bytes.data(), count);
    views_.HexSet(LangText("lang_Ts_ComSend") + kCrLf + BytesToHexText(bytes));
}

void TComExchange::ComSendSet() {
    try {
        ParamForm form = form_.GetForm();
        const std::string idBefore = form.ID;
        auto built = BuildComSetFrame(form);
        // The form is written back before the ok check, so the corrected ID reaches the form even
        // when the frame is refused.
        if (form.ID != idBefore) form_.SetForm(form);  // the empty ID became "0"
        if (!built.ok()) {
            views_.LogAdd(LangText("lang_Ts_ParamDealFailure"));
            return;
        }
        ComSend(built.frame);
    } catch (...) {
        // Discarded without a message, as every error of this step.
    }
}

ComReceiveResult TComExchange::ShowComReply(ByteView reply) {
    ComReceiveResult result;
    auto parsed = ParseComReply(reply);
    if (parsed.outcome != FrameOutcome::Ok) {
        views_.LogAdd(LangText("lang_DataHeadOrChkErr"));
        result.kind = ComBlockKind::BadReply;
        return result;
    }
    try {
        form_.SetForm(ShowParams(parsed.Params));
        views_.LogSet(LangText("lang_Ts_ParamHasShew") + LangText("lang_Ts_ParamHasShew_Com"));
    } catch (...) {
        views_.LogAdd(LangText("lang_Ts_ParamDealFailure"));
    }
    // A form failure is only logged: the reply itself was valid, so the result is still ReadReply
    // with its parameters.
    result.kind = ComBlockKind::ReadReply;
    result.params = parsed.Params;
    return result;
}

ComReceiveResult TComExchange::ComReceive(ByteView block) {
    ComReceiveResult result;
    views_.HexAdd(LangText("lang_Ts_ComReceive") + kCrLf + BytesToHexText(block));
    // Any block stops the reply timer, even one that is neither an acknowledgement nor 32 bytes
    // long. Such a block is only shown and returned as Other.
    timer_.Disable();
    if (IsComAck(block)) {
        views_.LogAdd(LangText("lang_Ts_ComSetOk"));
        result.kind = ComBlockKind::SetAck;
    } else if (block.size() == kComReadReplyLen) {
        try {
            result = ShowComReply(block);
        } catch (...) {
            // An exception while showing the reply turns the result back into Other with no
            // parameters.
            result = ComReceiveResult{};
        }
    }
    return result;
}

void TComExchange::ComRcvTimeout() {
    views_.LogAdd(LangText("lang_Ts_ComRcvTimeOut"));
    timer_.Disable();
}

void TComExchange::OpenComCommand() {
    if (!ComOpen()) views_.LogAdd(LangText("lang_ComIsNo"));
}

void TComExchange::CloseComCommand() {
    ComClose();
}

void TComExchange::BeginComRead() {
    views_.LogSet(LangText("lang_Ts_Doing"));
    OpenComCommand();
    // The request goes out even after a failed open. ComSend then logs the send failure, and the
    // timer later logs a timeout.
    ComSend(kComReadRequest);
    timer_.Enable();
}

void TComExchange::BeginComSet() {
    views_.LogSet(LangText("lang_Ts_Doing"));
    OpenComCommand();
    ComSendSet();
    timer_.Enable();
}

}  // namespace brenik
