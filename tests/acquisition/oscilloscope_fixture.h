// The oscilloscope's panel, loaded once and shown for each test with every control at its default, and
// closed again after it with the output silent and the input device closed.
#pragma once

#include "acquisition_support.h"

#include "general.h"
#include "osciloscop.h"
#include "osciloscop_math.h"
#include "uitest.h"
#include "Wavora.h"

#include <gtest/gtest.h>

// The tests share one panel through the global handle osciloscop, so a value one test sets stays
// in its control until SetUp writes the defaults again for the next.
class Oscilloscope : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        acquisition::oscilloscopePanel();
    }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_GT(osciloscop, 0) << "osciloscop.uir did not load";
        // Item 0 is a setting too: 0.3 FS per division on the scale rings, the math trace off.
        for (int control : {OSCILOSCOP_MOD_XY, OSCILOSCOP_ASC_ECRAN, OSCILOSCOP_SCALA_CANAL1, OSCILOSCOP_SCALA_CANAL2,
                            OSCILOSCOP_POZITIE_CANAL1, OSCILOSCOP_POZITIE_CANAL2, OSCILOSCOP_MOD_DECLANSARE,
                            OSCILOSCOP_SURSA_DECLANSARE, OSCILOSCOP_PANTA_DECLANSARE, OSCILOSCOP_NIVEL_DECLANSARE,
                            OSCILOSCOP_LOC_DECLANSARE, OSCILOSCOP_CURSOARE, OSCILOSCOP_MATH_OPERATIE,
                            OSCILOSCOP_MATH_SCALA, OSCILOSCOP_MATH_POZITIE})
            SetCtrlVal(osciloscop, control, 0);
        // These start at 1: time per division is divided by the zoom, and a channel at 0 is not
        // drawn.
        for (int control : {OSCILOSCOP_ZOOM_CANAL1, OSCILOSCOP_ZOOM_CANAL2, OSCILOSCOP_PORNIT_CANAL1,
                            OSCILOSCOP_PORNIT_CANAL2})
            SetCtrlVal(osciloscop, control, 1);
        DisplayPanel(osciloscop);
        panelOsciloscopIsHided = 0;
    }

    void TearDown() override
    {
        HidePanel(osciloscop);
        acquisition::stopSignal();
        wiClose();
    }

    // Returned by value, so a test can keep one screen's plots and compare their handles with a
    // later screen's.
    static std::vector<BenchGraph::DrawnPlot> plots() { return uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH); }
    static QString shown(int control) { return acquisition::shownText(osciloscop, control); }
};
