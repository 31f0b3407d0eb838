// What screen readers see of a panel's controls: every control named (from its caption in the panel
// file, else its row label, else its own text; qualified by its group's title where two would share a
// name), every row label the buddy of its field; readouts (read-only numerics) as read-only text with
// no Increase or Decrease action; rings named by their caption, not by the item shown, which is their
// value and description; graphs as charts with a name and a description (and the markers' readout while they show); text indicators read with their caption; switches and buttons whose
// Toggle or Press action clicks them, as a user does. Internal to bench/ui.
#pragma once

#include <map>

class QLabel;
class QString;
class QWidget;
struct PanelControl;

// Installs, once, the accessibility factory for the run-time's controls.
void installControlAccessibility();
// Names the numbered controls of a freshly loaded panel and makes each row label its field's buddy.
void nameControls(QWidget *window, const std::map<int, PanelControl> &controls);
// Shows `text` in a text indicator; screen readers read it after the indicator's caption.
void showIndicatorText(QLabel *indicator, const QString &text);
