// The generator panel as the settings tests use it: a new run of the panel, what it shows, what a user
// changes on it, and a fixture that starts each case with the panel shown and its files' values noted.
#pragma once

#include "general.h"
#include "generator.h"
#include "uitest.h"
#include "ui_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace settingstest {

template <typename Widget> Widget *control(int panel, int id)
{
    return qobject_cast<Widget *>(uitest::control(panel, id));
}

// A later run: the panels of this one are gone and the settings file is read afresh.
inline int loadGeneratorAsInANewRun()
{
    uitest::discardPanels();
    uitest::forgetSettings();
    generator = LoadPanel(0, "generator.uir", 1);
    return generator;
}

struct Shown {
    double frequency, amplitude;
    int waveform;
    bool hold;
};

inline Shown shownOnGenerator()
{
    return {control<QDoubleSpinBox>(generator, GENERATOR_FRECVENTA_CANAL1)->value(),
            control<QDoubleSpinBox>(generator, GENERATOR_AMPLITUDINE_CANAL2)->value(),
            control<QComboBox>(generator, GENERATOR_TIP_SEMNAL_CANAL1)->currentIndex(),
            control<QCheckBox>(generator, GENERATOR_ASC_ECRAN1)->isChecked()};
}

// What the user sets: a frequency, an amplitude, a waveform and a switch, and the window's place.
inline void changeEverything()
{
    uitest::typeAndEnter(generator, GENERATOR_FRECVENTA_CANAL1, "1500");
    uitest::typeAndEnter(generator, GENERATOR_AMPLITUDINE_CANAL2, "0.25");
    control<QComboBox>(generator, GENERATOR_TIP_SEMNAL_CANAL1)->setCurrentIndex(2);
    uitest::click(generator, GENERATOR_ASC_ECRAN1);
    QWidget *window = uitest::panelWindow(generator);
    // At its size: the headless screen (800 x 600) is smaller than the generator, and a kept size larger
    // than the screen comes back bounded to it, never below the window's minimum.
    window->setGeometry(QRect(QPoint(40, 60), window->size()));
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(loadGeneratorAsInANewRun(), 0);
        ASSERT_EQ(DisplayPanel(generator), 0);
        fileValues = shownOnGenerator();
    }
    // Everything a case left beside the settings file goes (files kept aside, locks, links' targets).
    void TearDown() override
    {
        uitest::discardPanels();
        generator = 0;
        const std::filesystem::path folder = std::filesystem::path(uitest::settingsFile()).parent_path();
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.path().filename() != "bench.ini")
                std::filesystem::remove_all(entry.path(), ignored);
    }
    Shown fileValues{};
};

}  // namespace settingstest
