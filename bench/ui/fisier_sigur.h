// Writing a file whole or not at all: a crash, a kill or a full disk never leaves half a file in its place.
// Every file the bench saves (pictures, traces, spectra) goes through here.
#pragma once

#include <string>

// Writes `continut` to a new file beside the target, flushes it to disk and renames it over the target. The
// target is `cale`, or the file a symbolic link `cale` names (the link stays a link); a file saved over keeps
// its permissions, and a folder, a special file or a file the user may not write is refused. 0 on success;
// -1 (errno tells why) when anything fails, with the target as it was and no temporary left.
int ScrieFisierSigur(const char *cale, const std::string &continut);
