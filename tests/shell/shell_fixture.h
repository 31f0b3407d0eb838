// Fixture of the shell tests: a private panel folder holding the real main panel and stand-in
// instrument panels (whose close buttons call the instruments' real close callbacks), and a script of
// user actions run one after another inside whatever event loop the program is running.
#pragma once

#include "general.h"
#include "uitest.h"
#include "ui_driver.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class Shell : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the instrument panels from `folder` (stand-ins by default) beside the main panel.
    void usePanelsFrom(const std::string &folder);
    // Runs the program's start-up with `steps` performed in order, 15 ms apart, each inside the
    // innermost event loop running at its time; returns the start-up's result. `arguments` follow the
    // program's name on its command line.
    int runBench(std::vector<std::function<void()>> steps, const std::vector<std::string> &arguments = {});

    void removePanelFile(const std::string &name);
    void restorePanelFile(const std::string &name);

    // Calls a launch callback as its button does and records its name when it returns.
    int launch(CtrlCallbackPtr callback, const char *name);
    // The main-panel launchers (3 to 8) dimmed now.
    std::vector<int> dimmedLaunchers() const;
    bool shown(int panel) const;

    std::string folder;
    std::string sourceFolder;
    std::vector<std::string> launchesReturned;

private:
    void schedule(size_t step);

    std::vector<std::function<void()>> steps_;
    std::unique_ptr<QObject> stepOwner_;  // pending steps die with it
    std::unique_ptr<QTimer> watchdog_;
};

// The generation launchers in the order the shell dims them, as a sorted set for comparisons.
const std::vector<int> allGenerationLaunchers = {GENERAL_GENERATOR, GENERAL_MA, GENERAL_MIA, GENERAL_MFMP};

// The seven real panel files, one test case each.
const char *const realPanelFiles[] = {"general.uir", "generator.uir", "analizor.uir", "osciloscop.uir",
                                      "MA.uir",      "MF_MP.uir",     "MIA.uir"};

// Every panel file of the project's panels (the seven above and the calibration panel), sorted.
std::vector<std::string> panelFiles();

// One real panel file (the test's parameter) loaded from the project's panels.
class RealPanelFile : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override;
    void TearDown() override;

    int panel = 0;
    QWidget *window = nullptr;
};
