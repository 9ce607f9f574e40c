// Blocks from the serial line of any length and content, as the port component delivers them
// to the exchange, interleaved with the serial commands' sends, the reply timer and typing in
// the form, with a port that is never opened. Nothing may crash; every block is shown and
// stops the timer; only a valid 32-byte reply changes the form.
//
// Input: a sequence of commands, each starting with one byte whose value modulo 8 says what:
//   0, 6, 7  block: length (16 bits LE; modulo 1025 when the command byte is below 128), then
//            its bytes (zeros where the input ends early); delivered through cm1's event
//            when bit 6 of the command byte is set, else handed to ComReceive directly
//   1  send a text's bytes (the port is closed)   2  build and send the set frame
//   3  the reply timer fires   4  typing: field (byte), text   5  clear the views
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/event_loop.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_support.h"
#include "lang/lang.h"
#include "present/main_presenter.h"
#include "protocol/frames.h"
#include "tests/support/memory_controls.h"

using namespace brenik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    fuzz::BuiltinTable().IsChinese = size % 2 == 1;

    EventLoop loop;
    TComm cm1(loop);
    SerialSession::ConfigurePort(cm1);
    MemoryViews views;
    MemoryParamForm form(LoadDefaultParams());
    MemoryPortList ports;
    LoopComTimer timer(loop, kComReplyTimeoutMs, {});
    MemoryDeviceList devices;
    MainPresenter exchange(PresenterViews{views, devices, form, timer, ports}, loop, cm1);
    exchange.SetTexts(&fuzz::BuiltinTable());
    timer.SetHandler([&] { exchange.ComRcvTimeout(); });

    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        switch (op % 8) {
            default: {
                const std::size_t len = op < 128 ? in.U16() % (kCommReadBlock + 1) : in.U16();
                const Bytes block = in.Take(len);
                const ParamForm before = form.Form;
                timer.Enable();
                const std::size_t hexBefore = views.Hex.size();
                ComBlock r;
                if (op & 0x40)
                    cm1.OnReceiveData(cm1, block);  // the way the window gets it
                else
                    r = exchange.ComReceive(block);
                fuzz::Check(!timer.IsEnabled());
                fuzz::Check(views.Hex.size() == hexBefore + 1);  // one entry: tag and hex text
                if (op & 0x40) break;
                fuzz::Check((r.kind == ComBlockKind::SetAck) == IsComAck(block));
                fuzz::Check((r.kind == ComBlockKind::ReadReply) == r.params.has_value());
                if (r.kind == ComBlockKind::ReadReply) {
                    fuzz::Check(block.size() == kComReadReplyLen);
                    fuzz::Check(form.Form == ShowParams(*r.params));
                } else {
                    fuzz::Check(form.Form == before);
                }
                break;
            }
            case 1: {
                const std::string t = in.Text();
                views.LogSet("");
                exchange.ComSend(
                    ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
                fuzz::Check(views.Log.size() == 1);  // the send failure alone
                break;
            }
            case 2:
                exchange.ComSendSet();
                break;
            case 3:
                timer.Enable();
                exchange.ComRcvTimeout();
                fuzz::Check(!timer.IsEnabled());
                break;
            case 4: {
                const int field = in.Byte() % 4;
                std::string text = in.Text();
                if (field == 0) form.Form.ID = text;
                if (field == 1) form.Form.BaudRate = text;
                if (field == 2) form.Form.DeIP = text;
                if (field == 3) form.Form.P = static_cast<int>(text.size() % 7) - 1;
                break;
            }
            case 5:
                views.LogSet("");
                views.HexSet("");
                break;
        }
    }
    fuzz::Check(!exchange.ComOpened());
    return 0;
}
