// The user-interface run-time the instruments call: panels loaded from Qt Designer files, their controls,
// graphs and timers, and the (nested) event loops. Implemented over Qt 5 Widgets, QtUiTools and Qwt.
#pragma once

// Every callback named in a panel file has this form and C linkage, so it is found by its name.
typedef int (*CtrlCallbackPtr)(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
#define BENCH_CALLBACK extern "C" __attribute__((visibility("default"))) int

// Events passed to callbacks.
constexpr int EVENT_COMMIT = 1;
constexpr int EVENT_TIMER_TICK = 15;
constexpr int EVENT_LIST_OPENING = 40;  // rings: the list is about to open (refresh its items now)

// Control attributes.
constexpr int ATTR_DIMMED = 500;
constexpr int ATTR_PRECISION = 501;  // numerics: the decimals a value is held and shown with (0 to 15)
constexpr int ATTR_LIN_LOG = 1096;  // graphs: 1 logarithmic power axis, 0 linear
constexpr int ATTR_X_LOG = 1097;    // frequency graphs: 1 logarithmic frequency axis, 0 linear
// Number attribute of graphs: the floor of the logarithmic power axis, where it starts and where values
// below it are drawn (the panel file's logFloor and yLogMin until set).
constexpr int ATTR_LOG_FLOOR = 1098;
constexpr int ATTR_MEASURE_CURSORS = 1200;  // graphs with measureCursors: 1 shows the four cursors, 0 hides
constexpr int ATTR_SQUARE_DIVISIONS = 1201;  // graphs: 1 keeps every division as wide as high, 0 fills the room
constexpr int ATTR_GRAPH_MARKERS = 1202;  // graphs: markers shown, 0 none, 1 marker 1, 2 markers 1 and 2
constexpr int ATTR_ACTIVE_MARKER = 1203;  // graphs: the marker (1 or 2) that clicks and the arrow keys move
constexpr int ATTR_VISIBLE = 1204;      // any control: 1 shown, 0 hidden (its room goes to the others)
constexpr int GraphCursorsCount = 4;        // measuring cursors: 1, 2 vertical; 3, 4 horizontal
// Text attribute: what a control (a graph above all) shows now, read out by screen readers with its name.
constexpr int ATTR_ACCESSIBLE_DESCRIPTION = 2000;
// Text attribute of a numeric readout: the unit shown after its value (" dBFS"), which it keeps room for.
constexpr int ATTR_UNIT = 2001;
constexpr int ATTR_MARKER_READOUT = 2002;  // graphs: the text shown in the canvas's corner with the markers

// Plot data types and colours.
constexpr int VAL_DOUBLE = 4;
constexpr int VAL_RED = 0xFF0000;
constexpr int VAL_GREEN = 0x00FF00;
constexpr int VAL_YELLOW = 0xFFFF00;

// Starts the run-time from the program's argument vector (null-terminated, as main receives it).
// Returns 0 when no display can be opened, after one line on stderr; 1 otherwise.
int InitUIRunTimeEx(void *instance, char *argv[], void *reserved);

// Loads panel `panelId` (always 1) of a panel file found in the program's panel folder.
// Returns a positive handle, or a negative code after one line on stderr.
int LoadPanel(int parentPanel, const char *fileName, int panelId);
int DisplayPanel(int panel);
int HidePanel(int panel);
// Starts a timer control's interval again from now, so its next tick comes a whole interval later. Returns
// 1 when the timer was ticking (its panel shown), 0 when it is stopped (its panel hidden), which it stays.
int ResetTimer(int panel, int control);

// Runs an event loop until QuitUserInterface; may be called inside a callback (a nested loop).
int RunUserInterface(void);
// Ends every event loop that is running.
int QuitUserInterface(int returnCode);

int GetCtrlVal(int panel, int control, int *value);
int GetCtrlVal(int panel, int control, double *value);
int SetCtrlVal(int panel, int control, double value);
inline int SetCtrlVal(int panel, int control, int value) { return SetCtrlVal(panel, control, double(value)); }
// Text indicators (labels) show a text.
int SetCtrlVal(int panel, int control, const char *text);
int SetCtrlAttribute(int panel, int control, int attribute, int value);
// The control that holds the keyboard focus, or holds the widget that does; 0 when none of the panel's does.
int GetActiveCtrl(int panel);
// Number attributes (ATTR_LOG_FLOOR): a positive finite value. Setting the value a graph has costs nothing.
int SetCtrlAttribute(int panel, int control, int attribute, double value);

// Rings whose items carry text values. Filling a ring commits nothing, and it keeps the item whose value
// was current when that value is among the new items. Index -1 appends.
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char *label, const char *value);
// The current item's text value, in at most `size` bytes with the terminator ("" when none is current).
int GetCtrlVal(int panel, int control, char *value, int size);
// SetCtrlVal with a text on a ring makes current the item of that value (UIEBadArgument when none has it).
// Text attributes (ATTR_ACCESSIBLE_DESCRIPTION, ATTR_UNIT). Setting the text a control already has costs nothing.
int SetCtrlAttribute(int panel, int control, int attribute, const char *value);

int PlotY(int panel, int control, const void *yArray, int numberOfPoints, int yDataType, int plotStyle,
          int pointStyle, int lineStyle, int pointFrequency, int color);
int PlotXY(int panel, int control, const void *xArray, const void *yArray, int numberOfPoints, int xDataType,
           int yDataType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh);
// Cursor 1 of a graph with the crosshair; on a graph with measuring cursors, cursors 1 and 2 (vertical: x
// on the bottom axis, y 0) and 3 and 4 (horizontal: y on the left axis, x 0).
int GetGraphCursor(int panel, int control, int cursorNumber, double *x, double *y);
// Markers 1 and 2 of a graph (ATTR_GRAPH_MARKERS shows them): each stands on the point of the graph's first
// plot nearest to its x, and reads that point's value. A click that places one commits, as a cursor move does.
int SetGraphMarkerPosition(int panel, int control, int marker, double x);
int GetGraphMarkerPosition(int panel, int control, int marker, double *x, double *y);

// Graph axes: plots are drawn against the bottom and left axes unless SetPlotAxes says otherwise.
constexpr int VAL_BOTTOM_XAXIS = 0;
constexpr int VAL_LEFT_YAXIS = 1;
constexpr int VAL_TOP_XAXIS = 2;
constexpr int VAL_RIGHT_YAXIS = 3;
int SetPlotAxes(int panel, int control, int plotHandle, int xAxis, int yAxis);
// Fixes an axis's range (10 divisions on x, 8 on y) and title; shows the top or right axis.
int SetGraphAxis(int panel, int control, int axis, double min, double max, const char *title);
// Hides the top or right axis.
int HideGraphAxis(int panel, int control, int axis);
// A dashed line across the graph at `value` of `axis` (horizontal for a y axis) with a short label;
// `marker` (> 0) numbers it, so setting it again moves it. DeleteGraphMarker removes it.
// The bottom axis's view of a frequency graph (VAL_MANUAL: min to max within its span, VAL_AUTOSCALE:
// the full span, undoing any zoom), or the left axis back to the panel file's range and title
// (VAL_AUTOSCALE; SetGraphAxis fixes one).
constexpr int VAL_MANUAL = 0;
constexpr int VAL_AUTOSCALE = 1;
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int SetGraphMarker(int panel, int control, int marker, int axis, double value, int color, const char *label);
int DeleteGraphMarker(int panel, int control, int marker);

// Spectrogram controls (BenchSpectrogram): the rows they draw (the caller's, spectrogram_rows.h, which must
// stay valid while drawn; null for none), drawing them again once rows have come, and the dBFS of the lowest
// and the highest colour (floor below ceiling).
class SpectrogramRows;
int SetSpectrogramRows(int panel, int control, const SpectrogramRows *rows);
int RefreshSpectrogram(int panel, int control);
int SetSpectrogramRange(int panel, int control, double floorDb, double ceilingDb);

// The program's own settings kept between runs, beside the panels' (text values by key, such as
// "devices/input"). ReadSetting returns 1 and the value when one is kept, 0 and "" when none is;
// WriteSetting saves at once.
int ReadSetting(const char *key, char *value, int size);
int WriteSetting(const char *key, const char *value);
// The folder the settings file lives in, where the program keeps files of its own beside it (kept traces):
// 1 and its path (made when missing), or 0 and "" when it cannot be made or the path does not fit `size`.
int GetSettingsFolder(char *path, int size);

// The one folder panel files are read from instead of those beside the program (edited copies of the
// panels, say); null or "" goes back to those beside the program.
void SetPanelFolder(const char *folder);

// What Help > About shows on every panel (the program's and its libraries' versions, the licence), one
// paragraph a line; until it is set, the application's name.
void SetAboutText(const char *text);

// Status codes (negative) returned by the run-time operations.
constexpr int UIENoError = 0;
constexpr int UIEPanelNotFound = -1;      // no such panel file, or no panel in it
constexpr int UIEBadPanelFile = -2;       // the file does not parse as a panel
constexpr int UIECallbackNotFound = -3;   // a control names a callback that does not exist
constexpr int UIEInvalidPanel = -4;       // not a handle LoadPanel returned
constexpr int UIEInvalidControl = -5;     // the panel has no control of that number
constexpr int UIEWrongControlKind = -6;   // the operation does not apply to that control
constexpr int UIENotStarted = -7;         // InitUIRunTimeEx has not succeeded
constexpr int UIEBadArgument = -8;        // a count, data type, cursor number or attribute not supported
