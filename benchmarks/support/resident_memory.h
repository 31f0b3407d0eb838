// The resident memory of the benchmark's own process, for the benchmarks that print memory figures.
#pragma once

#include <cstdio>
#include <unistd.h>

namespace benchmemory {

// Resident memory now, in MB (0 when /proc cannot tell).
inline double residentMB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace benchmemory
