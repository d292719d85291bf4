// The DMX options of `tarvolin-cli run` and `render`: --virtual-dmx N, --out2 and
// --dmx-trace TRACE.txt, and the session that opens the interfaces they ask for, as the desktop
// program's start-up does.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
#include "dmx/dmx_messages.h"
#include "dmx/ftdi_trace.h"
#include "dmx/interface_list.h"
#include "dmx/usb_dmx_interface.h"
#include "persistence/config_file.h"
#include "platform/clock.h"
#include "platform/fakes/virtual_ftdi_device.h"

namespace tarvolin::cli {

struct DmxCliOptions {
    int virtualCount = 0;   // --virtual-dmx N: N virtual interfaces VDMX0001, VDMX0002, …
    bool out2 = false;      // --out2: the second interface serves OUT 2
    std::string tracePath;  // --dmx-trace FILE: one line per device call
};

// The lines the subcommands add to their usage text.
inline constexpr const char* kDmxOptionsUsage =
    "  --virtual-dmx N   N virtual USB-DMX512 interfaces (VDMX0001, …) instead of hardware\n"
    "  --out2            the second interface serves OUT 2\n"
    "  --dmx-trace FILE  write one line per DMX device call to FILE\n";

// `run --virtual-dmx-in FILE`: the DMX512 packets a virtual DMX IN receives, one a line as slot
// values 0..255 from slot 1 on, separated by spaces (the start code 0 goes before them). False
// with `error` set when the file cannot be read or holds something else.
bool ReadDmxInPackets(const std::string& path, std::vector<std::vector<std::uint8_t>>& packets,
                      std::string& error);

// Adds the option names to a subcommand's CliArgs lists.
void addDmxOptionNames(std::set<std::string>& valueOptions, std::set<std::string>& flags);

// Reads the options after CliArgs::parse; on a bad value sets `error` and returns false.
bool readDmxOptions(CliArgs& cli, DmxCliOptions& out, std::string& error);

// The opened interfaces of one run. Window-thread object, like the desktop's UsbDmxInterface.
class DmxCliSession {
public:
    ~DmxCliSession();
    // The driver the interfaces are opened over (virtual, hardware, traced).
    FtdiDriver& driver() { return *driver_; }
    // The warning for `opened` interfaces opened over the driver: "" unless interfaces were
    // asked for and none could be opened.
    std::string openWarning(int opened) const;
    // The interfaces OpenDmxForCli opened (not for a session of OpenDmxDriverForCli).
    UsbDmxInterface& usb() { return *usb_; }
    const InterfaceList& interfaces() const { return list_; }
    // The virtual interfaces (null when running on hardware).
    VirtualFtdiBus* virtualBus() { return virtual_.get(); }
    // Closes the receiver and the outputs and completes the trace; also done on destruction.
    // False when the trace asked for could not be written completely (its first failure was
    // reported on standard error when it happened).
    bool close();
    // Hands the trace's buffered lines to its file; false when the trace asked for has lost
    // lines so far (reported when it happened). The session stays open.
    bool traceComplete();

private:
    friend std::unique_ptr<DmxCliSession> OpenDmxForCli(const DmxCliOptions&, EngineClock&,
                                                        DmxMessageSink*, bool, std::string&);
    friend std::unique_ptr<DmxCliSession> OpenDmxDriverForCli(const DmxCliOptions&, EngineClock&,
                                                              bool, ConfigData&, std::string&);
    DmxCliSession() = default;

    std::unique_ptr<VirtualFtdiBus> virtual_;
    std::unique_ptr<FtdiDriver> hardware_;
    std::FILE* traceFile_ = nullptr;
    std::unique_ptr<FtdiTrace> trace_;
    std::unique_ptr<TracingFtdiDriver> traced_;
    FtdiDriver* driver_ = nullptr;
    bool asked_ = false;  // interfaces were asked for (virtual ones or hardware)
    std::unique_ptr<UsbDmxInterface> usb_;
    InterfaceList list_;
    std::string tracePath_;
    bool traceComplete_ = true;
    bool closed_ = false;
};

// The one call for `run` and `render`: opens N virtual interfaces (or, with N = 0 and
// `allowHardware`, the FTDI interfaces found over libftdi1), OUT 1 on the first and OUT 2 on the
// second when --out2 is given, with the trace when asked for, and sets interfaceEnabled as
// start-up does. Returns null with `error` set when the options cannot be served (a trace file
// that cannot be created, --out2 with fewer than two interfaces). With no interface at all the
// session exists and its output stays off; `error` then holds the reason for a warning.
// `messages` receives the failure reports and the received frames and must outlive the session.
std::unique_ptr<DmxCliSession> OpenDmxForCli(const DmxCliOptions& options, EngineClock& clock,
                                             DmxMessageSink* messages, bool allowHardware,
                                             std::string& error);

// The same choices for a show that opens the interfaces itself: the session holds only the
// driver (and the trace), and `config` receives the OUT 1 and OUT 2 assignments the options ask
// for. The show must be gone before the session closes.
std::unique_ptr<DmxCliSession> OpenDmxDriverForCli(const DmxCliOptions& options, EngineClock& clock,
                                                   bool allowHardware, ConfigData& config,
                                                   std::string& error);

}  // namespace tarvolin::cli
