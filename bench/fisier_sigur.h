// Writing a text file whole or not at all: a crash or a full disk never leaves half a file in its place.
#pragma once

#include <string>

// Writes `continut` to a new file beside `cale`, flushes it to disk and renames it over `cale`.
// 0 on success; -1 (errno tells why) when anything fails, with `cale` left as it was.
int ScrieFisierSigur(const char *cale, const std::string &continut);
