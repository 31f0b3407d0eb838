// The resolution kept between runs with the main panel's settings: a fresh run starts at 8 bits; a choice
// comes back at the main panel's first show of a later run and opens the devices in it.
#include "general.h"
#include "rezolutie.h"
#include "uitest.h"
#include "Wavora.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

int shownItem()
{
    auto *ring = qobject_cast<QComboBox *>(uitest::control(bench, GENERAL_REZOLUTIE));
    return ring ? ring->currentIndex() : -1;
}

// A later run: this one's panels are gone, the resolution is back at its start, the settings are read anew.
void loadMainPanelAsInANewRun()
{
    uitest::discardPanels();
    uitest::forgetSettings();
    AlegeBitii(8);
    bench = LoadPanel(0, "general.uir", 1);
}

TEST(ResolutionSetting, FreshRunIsAtEightBitsAndAChoiceComesBackInTheNextRun)
{
    loadMainPanelAsInANewRun();
    ASSERT_GT(bench, 0);
    ASSERT_EQ(DisplayPanel(bench), 0);
    EXPECT_EQ(shownItem(), 0) << "8 bits";
    EXPECT_EQ(RezolutieAleasa().biti, 8);

    qobject_cast<QComboBox *>(uitest::control(bench, GENERAL_REZOLUTIE))->setCurrentIndex(1);
    EXPECT_EQ(RezolutieAleasa().biti, 16);
    HidePanel(bench);  // a close keeps the main panel's values

    loadMainPanelAsInANewRun();
    ASSERT_GT(bench, 0);
    EXPECT_EQ(RezolutieAleasa().biti, 8) << "nothing is restored before the first show";
    ASSERT_EQ(DisplayPanel(bench), 0);
    EXPECT_EQ(shownItem(), 1);
    EXPECT_EQ(RezolutieAleasa().biti, 16) << "the kept choice is the one the devices open in";

    uitest::discardPanels();
    bench = 0;
    AlegeBitii(8);
}

}  // namespace
