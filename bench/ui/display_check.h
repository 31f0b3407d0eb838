// Decides, before Qt is asked to, whether the program can open a display: Qt aborts the process when the
// platform named does not exist or its plugin finds no display, so the start-up checks first (the plugin
// is installed, an X server answers within 2 s) and fails with a status instead.
#pragma once

#include <string>
#include <vector>

struct DisplayChoice {
    bool usable = false;
    std::string platform;  // a platform to ask Qt for explicitly (empty: Qt's own choice)
    std::string reason;    // why no display can be opened, when !usable
};

// `args` is the program's argument vector (Qt reads "-platform NAME" from it); the environment gives
// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
DisplayChoice chooseDisplay(const std::vector<std::string> &args);

// An X server whose last client leaves resets itself, and a connection arriving meanwhile can fail: so
// the check's connection to an X server that answered stays open until this is called, once the
// application object has its own.
void closeDisplayProbe();
