// The receive thread's hand-over of datagrams to the main thread, shared by the platforms'
// endpoints (included by net/<platform>/udp_endpoint.cpp only).
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "net/udp_endpoint.h"

namespace brenik {

namespace detail {
// Hand-over queue limits: far above any burst of replies, but bounded against a flood.
inline constexpr std::size_t kMaxQueued = 200000;
inline constexpr std::size_t kMaxQueuedBytes = 64u * 1024 * 1024;
// Datagrams handled per posted task, so that a burst never blocks the main thread for long.
inline constexpr int kBatch = 256;
}  // namespace detail

struct UdpEndpoint::Shared {
    struct Datagram {
        Bytes data;
        std::string peerIp;
        std::uint16_t peerPort = 0;
    };

    IDispatcher* dispatcher = nullptr;
    UdpReadHandler onRead;  // called on the main thread only
    // Deliveries after the close go on while it lives (checked on the main thread only).
    std::weak_ptr<const void> receiver;
    std::string localIp;

    std::mutex mu;
    std::deque<Datagram> queue;
    std::size_t queuedBytes = 0;
    bool drainPosted = false;
    bool closed = false;
    std::atomic<std::uint64_t> dropped{0};
    std::string handlerError;  // the last error a handler raised (main thread only)

    // Receive thread: queue one datagram and make sure a drain task is on its way.
    void Push(Datagram d, const std::shared_ptr<Shared>& self) {
        bool post = false;
        {
            std::lock_guard lk(mu);
            if (closed) return;
            if (queue.size() >= detail::kMaxQueued ||
                queuedBytes + d.data.size() > detail::kMaxQueuedBytes) {
                dropped.fetch_add(1);
                return;
            }
            queuedBytes += d.data.size();
            queue.push_back(std::move(d));
            if (!drainPosted) drainPosted = post = true;
        }
        if (post) PostDrain(self);
    }

    static void PostDrain(const std::shared_ptr<Shared>& self) {
        // The task holds the queue: datagrams handed over before a close are still delivered
        // when their receiver lives on (Drain decides).
        if (!self->dispatcher->Post([self] { self->Drain(self); })) {
            std::lock_guard lk(self->mu);
            self->drainPosted = false;
        }
    }

    // Main thread: hand queued datagrams to the handler one at a time, in arrival order.
    void Drain(const std::shared_ptr<Shared>& self) {
        for (int n = 0; n < detail::kBatch; ++n) {
            Datagram d;
            {
                std::lock_guard lk(mu);
                if (queue.empty() || (closed && receiver.expired())) {
                    drainPosted = false;
                    queue.clear();
                    queuedBytes = 0;
                    return;
                }
                d = std::move(queue.front());
                queue.pop_front();
                queuedBytes -= d.data.size();
            }
            UdpBinding b{localIp, std::move(d.peerIp), d.peerPort};
            try {
                onRead(ByteView(d.data), b);
            } catch (const std::exception& e) {
                // The endpoint keeps listening; the handler's error is kept for the owner.
                handlerError = e.what();
            }
        }
        PostDrain(self);  // more left: continue after other pending events
    }
};

}  // namespace brenik
