// The window's pieces in memory around one presenter, for the tests that drive it without a
// window: an event loop, the serial component (configured as the window configures it), the
// views, the port list and the reply timer, whose firing is counted and handed to the presenter.
// The network tests and benchmarks open its network session themselves.
#pragma once

#include "core/event_loop.h"
#include "ops/serial_session.h"
#include "params/param_form.h"
#include "present/main_presenter.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"

namespace brenik::test {

// Views or a device list of the caller's own (one that only counts, one that notes times) in
// place of the rig's; they must outlive the rig.
struct RigOwnParts {
    IViews* views = nullptr;
    IDeviceList* devices = nullptr;
};

struct PresenterRig {
    using Own = RigOwnParts;
    explicit PresenterRig(ParamForm startForm = LoadDefaultParams(), EndpointSetOptions net = {},
                          Own own = {})
        : form(std::move(startForm)),
          presenter(PresenterViews{own.views ? *own.views : views,
                                   own.devices ? *own.devices : devices, form, timer, ports},
                    loop, cm1, std::move(net)) {
        SerialSession::ConfigurePort(cm1);
    }

    EventLoop loop;
    TComm cm1{loop};
    MemoryViews views;
    MemoryParamForm form;
    MemoryPortList ports;
    int timeouts = 0;
    LoopComTimer timer{loop, kComReplyTimeoutMs, [this] {
                           ++timeouts;
                           presenter.ComRcvTimeout();
                       }};
    MemoryDeviceList devices;
    MainPresenter presenter;
};

}  // namespace brenik::test
