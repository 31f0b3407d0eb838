// A small file system of a test's own, to show what a save does on a full disk or a read-only one: a tmpfs
// mounted on a fresh folder in a mount namespace private to the calling thread, so no other process (nor the
// machine's own /tmp) sees it. Mounting needs CAP_SYS_ADMIN; without it `problem()` says why, for a skip.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class ScratchMount {
public:
    explicit ScratchMount(std::size_t bytes)
    {
        char pattern[] = "/tmp/bench-scratch-mount-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            problem_ = std::string("cannot make a folder to mount on: ") + std::strerror(errno);
            return;
        }
        folder_ = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            problem_ = std::string("cannot mount a small tmpfs of the test's own (needs CAP_SYS_ADMIN): ") +
                       std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~ScratchMount()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty())
            rmdir(folder_.c_str());
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    // Empty when the file system is mounted; else why not.
    const std::string &problem() const { return problem_; }
    std::string path(const std::string &name) const { return folder_ + "/" + name; }

    bool makeReadOnly()
    {
        return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Fills what is left with one file, so that the next byte anyone writes finds the disk full.
    bool fill()
    {
        const int descriptor = open(path(".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        const std::vector<char> block(4096, 'f');
        std::size_t piece = block.size();
        while (piece > 0) {
            if (write(descriptor, block.data(), piece) < 0) {
                if (errno != ENOSPC) {
                    close(descriptor);
                    return false;
                }
                piece /= 2;
            }
        }
        return close(descriptor) == 0;
    }

private:
    std::string folder_;
    std::string problem_;
    bool mounted_ = false;
};

}  // namespace testsupport
