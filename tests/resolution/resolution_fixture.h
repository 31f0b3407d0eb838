// The panels the resolution tests use, each loaded once for the test binary: the main panel with its
// resolution ring, both acquisition instruments and the function generator; each case starts and ends at
// 8 bits with every instrument hidden and the generator stopped.
#pragma once

#include "acquisition_support.h"

#include "analizor.h"
#include "general.h"
#include "generator.h"
#include "osciloscop.h"
#include "rezolutie.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace resolution {

// Picks the main panel's resolution as a user does.
inline void chooseBits(int bits)
{
    auto *ring = qobject_cast<QComboBox *>(uitest::control(bench, GENERAL_REZOLUTIE));
    ASSERT_NE(ring, nullptr);
    ring->setCurrentIndex(bits == 16 ? 1 : 0);
}

inline std::string labelText(int panel, int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(panel, control));
    return label ? label->text().toStdString() : "";
}

// What Wavora plays for a buffer of full-scale fractions at `bits`: trunc(x * D), D the largest sample.
inline std::vector<short> played(const double *buffer, int bits)
{
    const double largest = bits == 16 ? 32767.0 : 127.0;
    std::vector<short> samples(LUNGIME_BLOC);
    for (int i = 0; i < LUNGIME_BLOC; i++)
        samples[i] = static_cast<short>(std::trunc(buffer[i] * largest));
    return samples;
}

// The frame of the looped `loop` that the raw block starts with, or -1 when the block is not the loop.
inline int loopOffset(const short *raw, const std::vector<short> &loop)
{
    const int n = static_cast<int>(loop.size());
    for (int offset = 0; offset < n; offset++) {
        if (loop[offset] != raw[0])
            continue;
        bool match = true;
        for (int i = 1; i < LUNGIME_BLOC && match; i++)
            match = raw[i] == loop[(offset + i) % n];
        if (match)
            return offset;
    }
    return -1;
}

class Resolution : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        acquisition::mainPanel();
        acquisition::oscilloscopePanel();
        acquisition::analyserPanel();
        if (generator <= 0)
            generator = LoadPanel(0, "generator.uir", 1);
    }

    void SetUp() override
    {
        ASSERT_GT(bench, 0);
        ASSERT_GT(osciloscop, 0);
        ASSERT_GT(analizor, 0);
        ASSERT_GT(generator, 0);
        chooseBits(8);
    }

    void TearDown() override
    {
        if (generationEnable)
            uitest::click(generator, GENERATOR_START_STOP);
        for (int panel : {osciloscop, analizor, generator})
            HidePanel(panel);
        chooseBits(8);
        acquisition::stopSignal();
        wiClose();
        achizitieEnable = 0;
    }

    static void show(int panel, int &hidden)
    {
        DisplayPanel(panel);
        hidden = 0;
    }

    // The function generator at its panel's defaults (a full-scale 1012.06 Hz sine on both channels), its
    // frequencies entered as a user enters them, so each is rounded to whole periods (47), and started as a
    // user starts it.
    static void startGenerator()
    {
        show(generator, panelGeneratorIsHided);
        for (int control : {GENERATOR_FRECVENTA_CANAL1, GENERATOR_FRECVENTA_CANAL2})
            uitest::typeAndEnter(generator, control, "1012.06");
        ASSERT_EQ(frecventaGenerareCanal1 * NumarEsantioaneGenerare / RataEsantionareGenerare, 47.0);
        uitest::click(generator, GENERATOR_START_STOP);
        ASSERT_EQ(generationEnable, 1);
        ASSERT_EQ(tipulSemnalGeneratCanal1, SEMNAL_SINUS);
        ASSERT_EQ(amplitudineGenerareCanal1, 1.0);
    }

    // True once the latest block is what the generator plays at `bits`, scaled by that resolution's D.
    static bool hearsGeneratorAt(int bits)
    {
        if (RezolutieBlocAchizitionat().biti != bits)
            return false;
        if (loopOffset(bufferAchizBinCanal1, played(bufferGenerareCanal1, bits)) < 0)
            return false;
        for (int i = 0; i < LUNGIME_BLOC; i++)
            if (bufferAchizCanal1[i] != bufferAchizBinCanal1[i] / RezolutieDe(bits).capatScala)
                return false;
        return true;
    }
};

}  // namespace resolution
