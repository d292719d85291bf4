/*
 * Asks RealtimeKit over the D-Bus system bus to give a thread real-time scheduling. The request is
 * first lowered to the daemon's priority ceiling, then the process's real-time CPU limit is
 * brought within the daemon's maximum, and only then is the thread's request sent. One DBusError
 * passes through these calls and has to be unset before each use. Failures return false with a
 * reason in words.
 */
#include "platform/adapters/realtime_kit.h"

#include <dbus/dbus.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace tarvolin {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr int kReplyTimeoutMs = 2000;

// A private connection to the system bus, closed with its owner.
class SystemBus {
public:
    explicit SystemBus(DBusError& error) : bus_(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error)) {
        // libdbus would otherwise end the whole process when the bus connection is lost.
        if (bus_)
            dbus_connection_set_exit_on_disconnect(bus_, false);
    }
    ~SystemBus() {
        if (bus_) {
            // A private connection has to be closed by its owner before the last reference is
            // dropped; shared ones must not be.
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
        }
    }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;
    DBusConnection* get() const { return bus_; }

private:
    DBusConnection* bus_;
};

// Sorts by error name, since the message is free text and may be null.
std::string describe(const DBusError& error) {
    if (dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
        dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER))
        return "RealtimeKit is not running";
    if (dbus_error_has_name(&error, DBUS_ERROR_ACCESS_DENIED) ||
        dbus_error_has_name(&error, DBUS_ERROR_AUTH_FAILED))
        return "RealtimeKit refused: " + std::string(error.message ? error.message : "");
    return "RealtimeKit: " + std::string(error.message ? error.message : "failed");
}

// One of RealtimeKit's integer properties (MaxRealtimePriority is "i", RTTimeUSecMax "x").
bool readProperty(DBusConnection* bus, const char* name, std::int64_t& value, DBusError& error) {
    DBusMessage* call =
        dbus_message_new_method_call(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return false;
    // libdbus wants the address of each string pointer, hence the named variable. Get takes the
    // interface name first, then the property.
    const char* interface = kService;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, kReplyTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply)
        return false;
    bool ok = false;
    DBusMessageIter args, variant;
    // The reply wraps the number in a variant, which has to be entered before its integer can be
    // read.
    if (dbus_message_iter_init(reply, &args) &&
        dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&args, &variant);
        const int type = dbus_message_iter_get_arg_type(&variant);
        // Both widths end up in 64 bits. A value of another type leaves the caller's default
        // untouched and returns false without setting error.
        if (type == DBUS_TYPE_INT32) {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic(&variant, &v);
            value = v;
            ok = true;
        } else if (type == DBUS_TYPE_INT64) {
            dbus_int64_t v = 0;
            dbus_message_iter_get_basic(&variant, &v);
            value = v;
            ok = true;
        }
    }
    dbus_message_unref(reply);
    return ok;
}

}  // namespace

// tid is a kernel thread id, not a pthread_t. The CPU time limit set on the way applies to the
// whole process and stays in force even if the request is then refused.
bool RealtimeKit::makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) {
    DBusError error;
    dbus_error_init(&error);
    SystemBus bus(error);
    if (!bus.get()) {
        reason = "no system bus for RealtimeKit";
        dbus_error_free(&error);
        return false;
    }
    std::int64_t maxPriority = priority;
    // Asking for 50 with a ceiling of 20 requests 20; a request below the ceiling is kept.
    if (readProperty(bus.get(), "MaxRealtimePriority", maxPriority, error))
        priority = static_cast<int>(std::min<std::int64_t>(priority, maxPriority));
    if (dbus_error_is_set(&error)) {
        reason = describe(error);
        dbus_error_free(&error);
        return false;
    }
    // RealtimeKit serves only processes that limit their real-time CPU time, so that a runaway
    // real-time thread is stopped by the kernel instead of freezing the machine.
    std::int64_t rttimeMax = 200000;
    // The result is ignored on purpose: if the property cannot be read, the default of 200000
    // microseconds stands.
    readProperty(bus.get(), "RTTimeUSecMax", rttimeMax, error);
    // A failed read may have set the error, and the next blocking call requires an unset one.
    dbus_error_free(&error);
    dbus_error_init(&error);
    rlimit limit{};
    // A finite hard limit already within the maximum is kept, such as 150000 against 200000.
    // Otherwise both limits are lowered, which an unprivileged process cannot undo.
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0 || limit.rlim_max == RLIM_INFINITY ||
        limit.rlim_max > static_cast<rlim_t>(rttimeMax)) {
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(rttimeMax);
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
            reason = "RealtimeKit needs RLIMIT_RTTIME, which could not be set";
            return false;
        }
    }

    DBusMessage* call =
        dbus_message_new_method_call(kService, kPath, kService, "MakeThreadRealtime");
    if (!call) {
        reason = "RealtimeKit: out of memory";
        return false;
    }
    dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    dbus_uint32_t wanted = static_cast<dbus_uint32_t>(priority);
    dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &wanted,
                             DBUS_TYPE_INVALID);
    // Blocks for up to 2000 ms. A refusal by the daemon also arrives as a null reply, with its
    // details in error.
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus.get(), call, kReplyTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
        reason = describe(error);
        dbus_error_free(&error);
        return false;
    }
    dbus_message_unref(reply);
    // Reports the priority after lowering, which can be less than the caller asked for.
    granted = priority;
    return true;
}

}  // namespace tarvolin
