// What screen readers see of a readout (a read-only numeric): read-only text with the caption as its
// name and the shown text (number and unit) as its value, with no value to set and no Increase or
// Decrease action. Internal to bench/ui.
#pragma once

class QObject;

// Installs, once, the accessibility factory that gives read-only numerics this interface.
void installReadoutAccessibility();
// Drops the accessibility interface made for `object`, if any, so the next query makes a new one.
void forgetAccessibleInterface(QObject *object);
