// The window's pieces in memory around one presenter, for the tests that drive it without a
// window: an event loop, the serial component (configured as the window configures it), the
// views, the port list and the reply timer, whose firing is counted and handed to the presenter.
#pragma once

#include "core/event_loop.h"
#include "ops/serial_session.h"
#include "params/param_form.h"
#include "present/main_presenter.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"

namespace brenik::test {

struct PresenterRig {
    explicit PresenterRig(ParamForm startForm = LoadDefaultParams(), EndpointSetOptions net = {})
        : form(std::move(startForm)),
          presenter(PresenterViews{views, devices, form, timer, ports}, loop, cm1, std::move(net)) {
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
