// Fixture of the keys and Help tests: the test panel "keys.uir" loaded and shown (its callback,
// KeysTestCommit, is the keys tests').
#pragma once

#include "uitest.h"
#include "ui/userint.h"

#include <QWidget>
#include <gtest/gtest.h>

class KeysPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
        uitest::setPanelFolder(UI_TEST_PANELS);
        panel = LoadPanel(0, "keys.uir", 1);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        window = uitest::panelWindow(panel);
    }
    void TearDown() override { uitest::discardPanels(); }

    int panel = 0;
    QWidget *window = nullptr;
};
