// A block device of the test's own: a free loop device over a file of the test's, reached through
// a node the test makes, and detached by the kernel once its last descriptor is closed (a test
// that dies leaves nothing attached).
#pragma once

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

namespace mirabex::testing {

class LoopDevice {
public:
    // Attaches a free loop device to the file `backing` and makes `node` (a new name) a block
    // node for it. Not attached() when the machine offers no loop device to this process.
    LoopDevice(const std::string& backing, const std::string& node) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int file = ::open(backing.c_str(), O_RDWR | O_CLOEXEC);
        // Another process may take the free device first: then another one is asked for.
        for (int attempt = 0; attempt < 16 && fd_ < 0 && control >= 0 && file >= 0; ++attempt) {
            const int index = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (index < 0) break;
            // The device's own numbers, as the kernel gives them (they depend on max_part).
            unsigned major = 0, minor = 0;
            char colon = 0;
            std::ifstream numbers("/sys/block/loop" + std::to_string(index) + "/dev");
            if (!(numbers >> major >> colon >> minor) || colon != ':') break;
            ::unlink(node.c_str());
            if (::mknod(node.c_str(), S_IFBLK | 0600, ::makedev(major, minor)) != 0) break;
            const int device = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
            if (device < 0) break;
            loop_config config{};
            config.fd = static_cast<__u32>(file);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(device, LOOP_CONFIGURE, &config) == 0) {
                fd_ = device;
            } else {
                ::close(device);
            }
        }
        if (file >= 0) ::close(file);
        if (control >= 0) ::close(control);
    }
    ~LoopDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool attached() const { return fd_ >= 0; }
    // Open for reading and writing; closed with this object.
    int descriptor() const { return fd_; }

    // The device's first `size` bytes, as a reader of the device sees them now.
    std::string first_bytes(std::size_t size) const {
        std::string bytes(size, '\0');
        const ssize_t n = ::pread(fd_, bytes.data(), size, 0);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

private:
    int fd_ = -1;
};

}  // namespace mirabex::testing
