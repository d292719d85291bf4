// The private messages through which the cycle, the device threads and the satellite windows
// reach the main window's handlers, which all run on one receiving thread. "Post" queues a
// message and returns; "send" blocks its sender until the receiving thread has handled it, so a
// sender can rely on the handler having finished (a project switch that must not overlap a
// cycle, a received DMX frame). A send from the receiving thread itself runs the handler at once,
// so a cycle driven on that thread cannot deadlock.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

// A queue served by one receiving thread (the main thread of tarvolin-cli, or a test) that calls
// processPending() or waitAndProcess(). Posted messages wait in a fixed ring, so posting never
// allocates; while a cycle-done message is still waiting, further ones are merged into it, since
// the display only needs the newest cycle.
class QueuedMessageBus final : public MessageBus {
public:
    static constexpr std::size_t kCapacity = 256;

    // The thread that constructs the bus is its receiving thread until bindToCurrentThread().
    explicit QueuedMessageBus(MessageHandler& handler);
    ~QueuedMessageBus() override;

    bool post(Message message) override;
    std::intptr_t send(Message message) override;
    void cancelPendingSends() override;

    // Makes the calling thread the receiving thread.
    void bindToCurrentThread();
    // Receiving thread: handles every queued message in order; returns how many.
    std::size_t processPending();
    // Receiving thread: waits up to `timeoutMs` for a message, then handles what is queued.
    std::size_t waitAndProcess(int timeoutMs);
    // Any thread: refuses new messages and releases every waiting sender (their send returns 0).
    void shutDown();

    std::size_t pending() const;

private:
    struct SendSlot {
        bool done = false;
        std::intptr_t result = 0;
    };
    struct Entry {
        Message message;
        SendSlot* slot = nullptr;  // set for a send from another thread
    };

    bool pushLocked(Entry&& entry);
    std::size_t drain();

    MessageHandler& handler_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable handled_;
    std::array<Entry, kCapacity> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool cycleDoneQueued_ = false;
    bool shutDown_ = false;
    std::thread::id receiver_;
};

}  // namespace tarvolin
