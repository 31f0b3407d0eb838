// Where the files the run-time reads beside the program are found, so the program starts from any working
// directory: panel files (<program dir>/panels, then <program dir>/../share/bench/panels) and the user
// guide (<program dir>/doc, where the build copies it, then <program dir>/../share/doc/bench).
#pragma once

#include <string>
#include <vector>

// The folders searched, in order: the one SetPanelFolder chose, else those beside the program.
std::vector<std::string> panelFolders();
// The first existing file of that name in the folders (an absolute name as it stands), or empty.
std::string findPanelFile(const std::string &fileName);

// The user guide's file name, and the folders searched for it, in order.
constexpr const char *userGuideName = "README.md";
std::vector<std::string> documentationFolders();
// The first existing user guide in those folders, or empty.
std::string findUserGuide();
