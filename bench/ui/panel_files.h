// Where panel files are found: beside the installed program (<program dir>/panels, then
// <program dir>/../share/bench/panels), so the program starts from any working directory.
#pragma once

#include <string>
#include <vector>

// The one folder searched instead of those beside the program, when it is not empty.
std::string &replacementPanelFolder();
// The folders searched, in order.
std::vector<std::string> panelFolders();
// The first existing file of that name in the folders (an absolute name as it stands), or empty.
std::string findPanelFile(const std::string &fileName);
