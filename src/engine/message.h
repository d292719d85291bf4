// The private messages through which the cycle, the device threads and the satellite windows
// reach the main window's handlers, which all run on one receiving thread. "Post" queues a
// message and returns; "send" blocks its sender until the receiving thread has handled it, so a
// sender can rely on the handler having finished (a project switch that must not overlap a
// cycle, a received DMX frame). A send from the receiving thread itself runs the handler at once,
// so a cycle driven on that thread cannot deadlock.
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

enum EngineMessageId : std::uint32_t {
    kMsgFailure = 0x500,       // wParam: 1 USB write error, 2 reconnected, 3 cycle stopped,
                               // 4 reserve input, 5 main input back; lParam: detail
    kMsgRequest = 0x502,       // wParam: index or key; lParam: selector (DJ, keys, scene edit …)
    kMsgCaptureError = 0x503,  // text: the capture's error text
    kMsgSavedFile = 0x504,     // wParam: 1 scene, 2 chase; text: the saved file's name
    kMsgOpenGraph = 0x505,     // wParam: the symptom's list row
    kMsgSceneEdit = 0x506,     // the scene window's own request
    kMsgCycleDone = 0x507,     // posted once per cycle; handled by CycleDisplayUpdate
    kMsgDmxFrame = 0x508,      // data: the received 512-byte frame; lParam: receive count
    kMsgOpenProject = 0x510,   // text: the project path; the handler returns 1 on success
};

struct Message {
    std::uint32_t id = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // A text handed over to the receiver (0x503, 0x504, 0x510); owned by the message.
    std::string text;
    // Data that lives as long as a sent message is being handled (0x508's frame).
    const void* data = nullptr;
};

// The receiving side: the main window's handlers. Receiving thread only.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual std::intptr_t handleMessage(const Message& message) = 0;
};

// What senders see. The desktop program implements it over its event loop; QueuedMessageBus is
// the headless one.
class MessageBus {
public:
    virtual ~MessageBus() = default;
    // Any thread. Returns false when the message could not be queued (it is then dropped).
    virtual bool post(Message message) = 0;
    // Any thread. Returns the handler's result, or 0 when the bus is shut down before the
    // message was handled.
    virtual std::intptr_t send(Message message) = 0;
    // Any thread: every send still waiting in the queue gives up (returns 0) and its message is
    // dropped, because the receiving thread is about to wait for the sender's thread to end.
    virtual void cancelPendingSends() {}
};

}  // namespace tarvolin
