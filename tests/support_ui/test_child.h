// Starts a helper program of a test (an X server, a window manager) as a child that ends with the test:
// it gets SIGTERM when the test's process goes, however that ends, and its standard output and error go
// to /dev/null, so it never holds a pipe a test runner waits on.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace uitest {

// The child's pid, or -1. `keptFd` (if not -1) stays open in the child; every other descriptor above 2
// is closed there. `environment` empty: the test's own.
pid_t startTestChild(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment = {}, int keptFd = -1);

}  // namespace uitest
