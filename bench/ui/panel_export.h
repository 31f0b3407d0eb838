// What every panel can give away: its picture as a PNG file and its readouts as text (on the clipboard),
// through a File menu the run-time adds to each panel, which also lists the commands its panel file names
// (the window's `fileCommands`, "Caption=Callback" each). The file dialogs of those commands, and the
// message box their failures show, live here too; the work itself takes a path, so it runs without them.
#pragma once

#include <functional>
#include <string>

// A file that could not be written or read (the panels' run-time status codes go on in userint.h).
constexpr int UIEFileError = -20;

// Saves a panel's picture, as its window shows it now, as a PNG file, whole or not at all (fisier_sigur.h).
// UIEFileError after ReportSaveFailure when the file cannot be written.
int SavePanelPicture(int panel, const char *path);
// The panel's readouts as text, one line each: "caption: shown text", after a first line with the panel's
// title. Readouts are read-only numerics, the text indicators (labels with a control number) and, while a
// graph shows markers, each line of their readout.
std::string PanelReadoutsText(int panel);
// Puts PanelReadoutsText on the clipboard.
int CopyPanelReadouts(int panel);

// Asks for a file to save (`saving` nonzero) or to open, with a filter such as "WAV files (*.wav)"; a name
// typed without an extension when saving gets the filter's. Returns 1 with the chosen path, 0 when the
// user cancels.
int PromptForFile(int panel, int saving, const char *title, const char *filter, std::string *path);
// Shows a failure the user must read on the panel, in a message box (the stderr line is the caller's).
void ShowFileFailure(int panel, const char *text);
// Every failed save says so through here: one line on stderr naming what, the file and the reason
// ("bench: cannot save the oscilloscope trace as /tmp/t.wav: No space left on device"), kept for the
// message box of the save command running.
void ReportSaveFailure(const char *what, const char *path, const char *reason);
// A save command: asks for a file, then runs `save` with its path; a failure (nonzero) is shown in a
// message box with the line `save` reported.
void SaveWithDialog(int panel, const char *title, const char *filter, const std::function<int(const char *path)> &save);
