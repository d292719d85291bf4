/*
 * Reads the DMX options and packet files, and builds the session that owns the driver chain.
 * OpenDmxDriverForCli picks a virtual or hardware driver, wraps it for tracing when asked, and
 * derives the output ids from the enumeration. OpenDmxForCli builds on that and opens the
 * interfaces over the resulting driver. The session holds raw pointers between its parts, so
 * close() takes them down from the user of the driver towards the trace file.
 */
#include "cli_dmx_options.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/adapters/libftdi_driver.h"

namespace tarvolin::cli {

namespace {
constexpr int kMaxVirtual = 20;  // as many as the interface menus can list
}

// When this returns false, packets read before the bad line are still in `packets`.
bool ReadDmxInPackets(const std::string& path, std::vector<std::vector<std::uint8_t>>& packets,
                      std::string& error) {
    packets.clear();
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the DMX IN packets '" + path + "'";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::uint8_t> packet{0};  // the start code
        std::string word;
        while (words >> word) {
            int value = -1;
            const auto [end, failure] =
                std::from_chars(word.data(), word.data() + word.size(), value);
            // from_chars stops at the first character it cannot use, so 12x is refused by the end
            // check, and -3 by the range. The packet already holds the start code, so 512 slots
            // make 513 bytes and one more value is refused.
            if (failure != std::errc() || end != word.data() + word.size() || value < 0 ||
                value > 255 || packet.size() > static_cast<std::size_t>(kDmxChannels)) {
                error = path + ", line " + std::to_string(number) +
                        ": a packet is up to 512 slot values 0 to 255, not '" + word + "'";
                return false;
            }
            packet.push_back(static_cast<std::uint8_t>(value));
        }
        // A blank line leaves just the start code and adds no packet, though it still counts
        // towards the line number in an error.
        if (packet.size() > 1)
            packets.push_back(std::move(packet));
    }
    return true;
}

void addDmxOptionNames(std::set<std::string>& valueOptions, std::set<std::string>& flags) {
    valueOptions.insert("--virtual-dmx");
    valueOptions.insert("--dmx-trace");
    flags.insert("--out2");
}

bool readDmxOptions(CliArgs& cli, DmxCliOptions& out, std::string& error) {
    out = DmxCliOptions{};
    if (!cli.intValue("--virtual-dmx", out.virtualCount)) {
        error = cli.error();
        return false;
    }
    if (out.virtualCount < 0 || out.virtualCount > kMaxVirtual) {
        // The limit is spelled out in this text, so it has to change together with kMaxVirtual.
        error = "--virtual-dmx takes 0 to 20 interfaces, not " + std::to_string(out.virtualCount);
        return false;
    }
    out.out2 = cli.has("--out2");
    if (auto trace = cli.value("--dmx-trace")) {
        if (trace->empty()) {
            error = "--dmx-trace needs a file name";
            return false;
        }
        out.tracePath = *trace;
    }
    return true;
}

std::unique_ptr<DmxCliSession> OpenDmxDriverForCli(const DmxCliOptions& options, EngineClock& clock,
                                                   bool allowHardware, ConfigData& config,
                                                   std::string& error) {
    error.clear();
    std::unique_ptr<DmxCliSession> s(new DmxCliSession());
    FtdiDriver* driver = nullptr;
    // Virtual interfaces take precedence: with a count above 0 the hardware driver is not created
    // even if allowHardware is set.
    if (options.virtualCount > 0) {
        s->virtual_ = std::make_unique<VirtualFtdiBus>(clock, options.virtualCount);
        // A long dry run must not keep every call in memory; the trace is the record.
        for (int i = 0; i < options.virtualCount; ++i)
            s->virtual_->unit(i).setRecording(false);
        driver = s->virtual_.get();
    } else if (allowHardware) {
        s->hardware_ = makeLibftdiDriver();
        driver = s->hardware_.get();
    } else {
        // No interface asked for: a session whose output stays off.
        s->virtual_ = std::make_unique<VirtualFtdiBus>(clock, 0);
        driver = s->virtual_.get();
    }
    if (!options.tracePath.empty()) {
        s->traceFile_ = std::fopen(options.tracePath.c_str(), "w");
        if (s->traceFile_ == nullptr) {
            error = "cannot create the DMX trace '" + options.tracePath + "'";
            return nullptr;
        }
        s->trace_ = std::make_unique<FtdiTrace>(clock, s->traceFile_);
        s->tracePath_ = options.tracePath;
        // The path is captured by copy because the callback can run long after the caller's
        // `options` is gone.
        s->trace_->onWriteFailure([path = options.tracePath](const std::string& reason) {
            std::fprintf(stderr,
                         "tarvolin-cli: the DMX trace '%s' cannot be written (%s); it is "
                         "incomplete\n",
                         path.c_str(), reason.c_str());
        });
        // The wrapper replaces the plain driver from here on, so the enumeration below and the
        // later opening go through it too.
        s->traced_ = std::make_unique<TracingFtdiDriver>(*driver, *s->trace_);
        driver = s->traced_.get();
    }
    s->driver_ = driver;
    s->asked_ = options.virtualCount > 0 || allowHardware;

    std::vector<FtdiDeviceInfo> found;
    driver->enumerate(found);
    // Returning null here destroys the session, and its destructor closes the trace file opened
    // above. The check also guarantees that found[1] exists below.
    if (options.out2 && found.size() < 2) {
        error = "--out2 needs a second interface (for example --virtual-dmx 2)";
        return nullptr;
    }
    // OUT 1 on the first interface, OUT 2 on the second when asked for.
    config.out1Id = found.empty() ? 0 : InterfaceId(found[0].serial);
    // 0 stands for no OUT 2; OpenDmxForCli derives out2Enabled from it.
    config.out2Id = options.out2 ? InterfaceId(found[1].serial) : 0;
    return s;
}

std::string DmxCliSession::openWarning(int opened) const {
    if (opened != 0 || !asked_)
        return {};
    std::string warning = "no USB-DMX512 interface could be opened; DMX output is off";
    const std::string hint = driver_->lastFailureHint();
    if (!hint.empty())
        warning += ". " + hint;
    return warning;
}

std::unique_ptr<DmxCliSession> OpenDmxForCli(const DmxCliOptions& options, EngineClock& clock,
                                             DmxMessageSink* messages, bool allowHardware,
                                             std::string& error) {
    ConfigData config;
    std::unique_ptr<DmxCliSession> s =
        OpenDmxDriverForCli(options, clock, allowHardware, config, error);
    if (!s)
        return nullptr;
    s->usb_ = std::make_unique<UsbDmxInterface>(*s->driver_, clock, messages);
    UsbDmxInterface& usb = *s->usb_;
    usb.out1Id = config.out1Id;
    usb.out2Id = config.out2Id;
    usb.out2Enabled = config.out2Id != 0;
    usb.interfaceEnabled.store(usb.OpenInterfaces(s->list_));
    // A session returned with a non-empty error carries a warning; a null return is what marks
    // failure.
    error = s->openWarning(usb.interfaceEnabled.load());
    return s;
}

DmxCliSession::~DmxCliSession() {
    close();
}

bool DmxCliSession::traceComplete() {
    // flush() stands left of the && so that it runs even after an earlier loss, while a false
    // result sticks across calls.
    if (trace_)
        traceComplete_ = trace_->flush() && traceComplete_;
    return traceComplete_;
}

// Repeated calls return the stored result, which lets the destructor call this after an explicit
// close. usb(), and driver() when traced, can be used only before it.
bool DmxCliSession::close() {
    if (closed_)
        return traceComplete_;
    closed_ = true;
    // The interfaces go first because they work over the driver, then the wrapper that refers to
    // the trace, then the trace that writes to the file, and the file last.
    if (usb_) {
        usb_->OpenInput(-1);
        usb_->CloseInterfaces();
        usb_.reset();
    }
    if (trace_)
        traceComplete_ = trace_->flush();
    traced_.reset();
    trace_.reset();
    // fclose comes before the traceComplete_ test so the file is closed in either case; the
    // message is printed only if no loss was known yet.
    if (traceFile_ != nullptr && std::fclose(traceFile_) != 0 && traceComplete_) {
        traceComplete_ = false;
        std::fprintf(stderr,
                     "tarvolin-cli: the DMX trace '%s' cannot be written (%s); it is "
                     "incomplete\n",
                     tracePath_.c_str(), std::strerror(errno));
    }
    traceFile_ = nullptr;
    return traceComplete_;
}

}  // namespace tarvolin::cli
