// The private messages through which the cycle, the device threads and the satellite windows
// reach the main window's handlers, which all run on one receiving thread. "Post" queues a
// message and returns; "send" blocks its sender until the receiving thread has handled it, so a
// sender can rely on the handler having finished (a project switch that must not overlap a
// cycle, a received DMX frame). A send from the receiving thread itself runs the handler at once,
// so a cycle driven on that thread cannot deadlock.
//
// A message is one typed payload per kind. Moving one never allocates unless its payload holds a
// text, and the cycle posts only payloads without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/failure_report.h"
#include "engine/remote_command.h"

namespace tarvolin {

struct SceneEditRequest;

// What a request asks the main window for.
enum class RequestSelector : int {
    RefreshTarget = 0,     // value: the symptom list row whose scene column is out of date
    DjButton = 1,          // value: a DJ button; only the program's DJ hook hears it
    ToggleDjButton = 2,    // value: the DJ button (0..7) to toggle
    Key = 3,               // value: one of the RequestKey codes, or a DJ hook's key
    GainReferenceNow = 5,  // the Audio Setting window's "Now"
    Keypad = 6,            // value: a keypad digit 0..9 or one of the RequestKey keypad codes
};

// The key codes requests carry: the main window's hot keys and the keypad's non-digit keys.
namespace RequestKey {
inline constexpr int AudioSetting = 0x41;  // F3
inline constexpr int SceneSetting = 0x53;
inline constexpr int KeypadMultiply = 0x6A;
inline constexpr int KeypadAdd = 0x6B;
inline constexpr int KeypadSubtract = 0x6D;
inline constexpr int KeypadDecimal = 0x6E;
}  // namespace RequestKey

struct Request {
    RequestSelector selector = RequestSelector::RefreshTarget;
    int value = 0;
};

// The capture's error text, or WaveCapture::kInputBack when the input returned.
struct CaptureError {
    std::string text;
};

enum class SavedFileKind : int { Scene = 1, Chase = 2 };

// The scene window saved a scene or chase under `name`.
struct SavedFile {
    SavedFileKind kind = SavedFileKind::Scene;
    std::string name;
};

// The symptom setting window's "Graph" for a list row.
struct OpenGraph {
    int row = 0;
};

// The symptom setting window's "Edit": the picture the scene editor should open. The request
// lives as long as the send is being handled.
struct SceneEdit {
    const SceneEditRequest* request = nullptr;
};

// Posted once per cycle; consecutive ones are merged while one waits.
struct CycleDone {};

// A DMX frame was received (`count` slots). The newest frame waits in a mailbox; `frame`, when
// set, lives as long as the send is being handled.
struct DmxFrameReceived {
    int count = 0;
    const std::uint8_t* frame = nullptr;
};

// Open the project at `path`; the handler returns 1 on success.
struct OpenProject {
    std::string path;
};

enum class ReloadRequest : int {
    Question = 1,     // ask whether to reload
    MissingFile = 2,  // the next project is missing
    Open = 3,         // the switch, not confirmed
    OpenAsked = 4,    // the switch the operator confirmed
};

// From a Time Reloader: `entry` is the entry's identity (the question, the switch) or its
// number (the missing-file notice).
struct ReloadNotice {
    ReloadRequest request = ReloadRequest::Question;
    std::uint32_t entry = 0;
};

// The USB output's last failing write status, taken by the cycle once per failure. The receiving
// thread writes it to the statistics log, so the cycle never writes a file.
struct UsbWriteStatus {
    std::int32_t status = 0;
};

// A line for the statistics log from the cycle thread, in two texts of static storage. The
// receiving thread writes it, so the cycle never writes a file nor waits for the log.
struct StatisticText {
    const char* first = "";
    const char* second = "";
};

// The kinds in the order of Message::Payload's alternatives.
enum class MessageKind : int {
    Failure,
    Request,
    CaptureError,
    SavedFile,
    OpenGraph,
    SceneEdit,
    CycleDone,
    DmxFrame,
    OpenProject,
    ReloadNotice,
    UsbWriteStatus,
    Remote,  // a remote control's command (RemoteCommand)
    StatisticText,
};

struct Message {
    using Payload = std::variant<FailureReport, Request, CaptureError, SavedFile, OpenGraph,
                                 SceneEdit, CycleDone, DmxFrameReceived, OpenProject, ReloadNotice,
                                 UsbWriteStatus, RemoteCommand, StatisticText>;

    Payload payload;

    Message() = default;
    template <typename T>
    Message(T value) : payload(std::move(value)) {}  // NOLINT: a payload is a message

    MessageKind kind() const { return static_cast<MessageKind>(payload.index()); }
    // The payload when it is a T, else null.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&payload);
    }
};

template <MessageKind Kind, typename Payload>
inline constexpr bool kMessageKindHolds =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind), Message::Payload>,
                   Payload>;
static_assert(std::variant_size_v<Message::Payload> ==
              static_cast<std::size_t>(MessageKind::StatisticText) + 1);
static_assert(kMessageKindHolds<MessageKind::Failure, FailureReport> &&
              kMessageKindHolds<MessageKind::Request, Request> &&
              kMessageKindHolds<MessageKind::CaptureError, CaptureError> &&
              kMessageKindHolds<MessageKind::SavedFile, SavedFile> &&
              kMessageKindHolds<MessageKind::OpenGraph, OpenGraph> &&
              kMessageKindHolds<MessageKind::SceneEdit, SceneEdit> &&
              kMessageKindHolds<MessageKind::CycleDone, CycleDone> &&
              kMessageKindHolds<MessageKind::DmxFrame, DmxFrameReceived> &&
              kMessageKindHolds<MessageKind::OpenProject, OpenProject> &&
              kMessageKindHolds<MessageKind::ReloadNotice, ReloadNotice> &&
              kMessageKindHolds<MessageKind::UsbWriteStatus, UsbWriteStatus> &&
              kMessageKindHolds<MessageKind::Remote, RemoteCommand> &&
              kMessageKindHolds<MessageKind::StatisticText, StatisticText>);
// The queue moves messages into its preallocated ring under its lock.
static_assert(std::is_nothrow_move_constructible_v<Message> &&
              std::is_nothrow_move_assignable_v<Message>);

// The receiving side: the main window's handlers. Receiving thread only.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual int handleMessage(const Message& message) = 0;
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
    virtual int send(Message message) = 0;
    // Any thread: every send still waiting in the queue gives up (returns 0) and its message is
    // dropped, because the receiving thread is about to wait for the sender's thread to end.
    virtual void cancelPendingSends() {}
};

}  // namespace tarvolin
