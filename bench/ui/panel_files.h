// Where panel files are found: beside the installed program (<program dir>/panels, then
// <program dir>/../share/bench/panels), so the program starts from any working directory.
#pragma once

#include <string>
#include <vector>

// The folders searched, in order.
std::vector<std::string> panelFolders();
// Replaces the search by one folder (tests); an empty name restores the search beside the program.
void overridePanelFolder(const std::string &folder);
// The first existing file of that name in the folders (an absolute name as it stands), or empty.
std::string findPanelFile(const std::string &fileName);
