// Received datagrams of any length and content, interleaved with what the user does meanwhile
// (a new search, clicking a row, a network set, typing in the form), on a search object
// without endpoints: nothing is bound and nothing is ever sent. Nothing may crash, and the
// device rows, the device records and PeerIpList must stay in step with the datagrams.
//
// Input: a sequence of commands, each starting with one byte whose value modulo 8 says what:
//   0, 7  datagram: length (16 bits LE, modulo 8193), receiving address (byte, one of four),
//         sender (byte: odd = a text with a length byte follows), sender port (16 bits), then
//         the datagram's bytes (zeros where the input ends early; see fuzz_input.h)
//   1     the search command          2  click on row (byte - 1), then the network read
//   3     network set (byte: odd = set code text follows)
//   4     typing: field (byte), text  5  the stored-reply decoder on a text's bytes
//   6     switch the language
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "lang/lang.h"
#include "present/main_presenter.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"

using namespace brenik;

namespace {

void TypeInto(ParamForm& f, fuzz::Input& in) {
    const int field = in.Byte() % 7;
    std::string text = in.Text();
    const int index = static_cast<int>(text.empty() ? 0 : text[0] % 6) - 1;
    std::string* const texts[] = {&f.ModuleIP, &f.DePort, &f.BaudRate, &f.ID, &f.Mask};
    if (field < 5)
        *texts[field] = text;
    else if (field == 5)
        f.ModuleWork = index;
    else
        f.D = index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    TLangList& table = fuzz::BuiltinTable();
    table.IsChinese = false;

    EventLoop loop;
    MemoryViews views;
    MemoryParamForm form;
    form.Form = LoadDefaultParams();
    MemoryDeviceList devices;
    MemoryPortList ports;
    LoopComTimer timer(loop, kComReplyTimeoutMs, nullptr);
    TComm cm1(loop);
    EndpointSetOptions options;
    options.LocalIps = [] { return std::vector<std::string>{}; };  // no endpoint, no socket
    MainPresenter lst(PresenterViews{views, devices, form, timer, ports}, loop, cm1, options);
    lst.SetTexts(&table);
    lst.OpenNetSession();
    NetSession& net = *lst.Net();
    const std::vector<FoundDevice>& records = net.Devices();
    fuzz::Check(net.Endpoints().empty());

    // What the datagrams since the last search must have left behind.
    std::size_t replies = 0, peers = 0;
    static const char* const kLocals[] = {"10.0.0.1", "192.168.0.10", "127.0.0.1", ""};

    while (!in.Empty()) {
        switch (in.Byte() % 8) {
            default: {
                const std::size_t len = in.U16() % (UdpEndpoint::ReceiveBufferSize + 1);
                UdpBinding b;
                b.LocalIp = kLocals[in.Byte() % 4];
                b.PeerIp = in.Byte() % 2 ? in.Text() : std::string("10.0.0.7");
                b.PeerPort = in.U16();
                const Bytes d = in.Take(len);
                const std::size_t hexBefore = views.Hex.size();
                net.HandleDatagram(d, b);
                if (!d.empty()) {
                    ++peers;
                    fuzz::Check(views.Hex.size() == hexBefore + 1);
                    fuzz::Check(net.PeerIpList.back() == HeardPeer{b.PeerIp, b.LocalIp});
                } else {
                    fuzz::Check(views.Hex.size() == hexBefore);
                }
                if (d.size() == kSearchReplyLen) ++replies;
                break;
            }
            case 1:  // with no endpoint the search sends nothing and cannot fail
                fuzz::Check(lst.SearchCommand());
                replies = peers = 0;
                fuzz::Check(views.Log.size() == 1 && views.Hex.empty());
                break;
            case 2: {
                devices.SelectRow(static_cast<int>(in.Byte()) - 1);
                const bool read = lst.NetReadCommand();
                fuzz::Check(read == (devices.SelectedRow() >= 0));
                break;
            }
            case 3: {  // with no endpoint a set never reports success
                const std::string code = in.Byte() % 2 ? in.Text() : std::string(kDefaultSetCode);
                fuzz::Check(lst.NetSet(code) != NetSetOutcome::Sent);
                break;
            }
            case 4:
                TypeInto(form.Form, in);
                break;
            case 5: {
                const std::string t = in.Text();
                lst.ShowNetReply(
                    ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
                break;
            }
            case 6:
                table.IsChinese = !table.IsChinese;
                break;
        }
        fuzz::Check(devices.RowCount() == static_cast<int>(replies));
        fuzz::Check(records.size() == replies);
        fuzz::Check(net.PeerIpList.size() == peers);
        fuzz::Check(devices.SelectedRow() < devices.RowCount());
    }
    // Row i and record i describe the same reply.
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto decoded = DecodeSearchReply(records[i].Reply);
        fuzz::Check(decoded->Mac == records[i].Decoded.Mac);
        fuzz::Check(decoded.has_value());
        fuzz::Check(devices.Rows[i].Ip == decoded->IpText() &&
                    devices.Rows[i].Mac == decoded->MacText());
    }
    return 0;
}
