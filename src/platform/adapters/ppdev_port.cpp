/*
 * Writes bytes to a parallel port's data lines, through a ppdev device node when the address has a
 * usable one and otherwise through x86 port instructions. The opener chooses the way and returns a
 * port object that holds the descriptor or the I/O permission until it is destroyed.
 */
#include "platform/adapters/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVOLIN_HAVE_PORT_IO 1
#endif

namespace tarvolin {

namespace {

class PpdevPort final : public ParallelPort {
public:
    // Takes ownership of fd, which must already be claimed with PPCLAIM; the destructor gives up
    // the claim before closing.
    explicit PpdevPort(int fd) : fd_(fd) {}
    ~PpdevPort() override {
        ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    bool writeData(std::uint8_t value) override {
        unsigned char v = value;
        return ioctl(fd_, PPWDATA, &v) == 0;
    }

private:
    int fd_;
};

#ifdef TARVOLIN_HAVE_PORT_IO
// Direct access to the data register; needs the I/O permission (root or CAP_SYS_RAWIO).
class DirectPort final : public ParallelPort {
public:
    // The caller must already have obtained the permission with ioperm(). It belongs to the
    // calling thread, so writes have to come from a thread that holds it.
    explicit DirectPort(unsigned short address) : address_(address) {}
    ~DirectPort() override { ioperm(address_, 1, 0); }
    bool writeData(std::uint8_t value) override {
        // outb() reports nothing back, so true means the byte was issued, not that a device took
        // it.
        outb(value, address_);
        return true;
    }

private:
    unsigned short address_;
};
#endif

class PpdevPortOpener final : public ParallelPortOpener {
public:
    explicit PpdevPortOpener(std::string dir) : dir_(std::move(dir)) {}

    std::unique_ptr<ParallelPort> open(std::int32_t address) override {
        const std::string node = PpdevNodeFor(dir_, address);
        if (!node.empty()) {
            const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                // A node that opens but cannot be claimed is closed, and direct access is tried
                // next.
                if (ioctl(fd, PPCLAIM) == 0)
                    return std::make_unique<PpdevPort>(fd);
                ::close(fd);
            }
        }
#ifdef TARVOLIN_HAVE_PORT_IO
        // The range is checked before narrowing to 16 bits; 0x10378 would otherwise turn into
        // 0x378, a different port.
        if (address > 0 && address <= 0xFFFF &&
            ioperm(static_cast<unsigned long>(address), 1, 1) == 0) {
            return std::make_unique<DirectPort>(static_cast<unsigned short>(address));
        }
#endif
        return nullptr;
    }

private:
    std::string dir_;
};

}  // namespace

std::string PpdevNodeFor(const std::string& deviceDirectory, int address) {
    if (address == 0x378)
        return deviceDirectory + "/parport0";
    if (address == 0x278)
        return deviceDirectory + "/parport1";
    // Any other address, such as 0x3BC, has no node, which leaves direct access to the opener.
    return {};
}

std::unique_ptr<ParallelPortOpener> makePpdevPortOpener(std::string deviceDirectory) {
    return std::make_unique<PpdevPortOpener>(std::move(deviceDirectory));
}

}  // namespace tarvolin
