// Panels keep their layout whatever their readouts and messages show: a long message wraps in its place
// instead of widening its window.
#include "forma_wav.h"
#include "general.h"
#include "generator.h"
#include "ui/uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace {

class GeneratorLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        generator = LoadPanel(0, "generator.uir", 1);
        ASSERT_GT(generator, 0);
        window = uitest::panelWindow(generator);
        DisplayPanel(generator);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        HidePanel(generator);
        uitest::discardPanels();
        generator = 0;
    }

    QWidget *window = nullptr;
};

// The refusal of a WAV file names the file and the reason: with a long name, before, the generator's window
// grew wider than most screens and stayed so.
TEST_F(GeneratorLayout, ALongRefusalMessageWrapsWithoutWideningTheWindow)
{
    window->resize(window->width(), window->height() + 200);  // as on a screen with room for the graphs
    QApplication::processEvents();
    const int width = window->width();
    const int minimumWidth = window->minimumSizeHint().width();
    std::string name;
    for (int take = 1; take <= 3; ++take)
        name += "bench-recording-of-the-reference-tone-take-" + std::to_string(take) + "-";
    const std::string missing = "/nonexistent/" + name + ".wav";
    for (int channel : {1, 2}) {
        ASSERT_EQ(IncarcaFormaWav(channel, missing.c_str()), -1);
        QApplication::processEvents();
        auto *message = qobject_cast<QLabel *>(uitest::control(generator, channel == 1 ? GENERATOR_FISIER_CANAL1
                                                                                        : GENERATOR_FISIER_CANAL2));
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->text().startsWith("Refused ")) << message->text().toStdString();
        EXPECT_EQ(window->width(), width) << "channel " << channel;
        EXPECT_LE(window->minimumSizeHint().width(), minimumWidth) << "channel " << channel;
        EXPECT_TRUE(message->wordWrap());
        EXPECT_TRUE(uitest::waitUntil([message] { return message->heightForWidth(message->width()) <= message->height(); },
                                      1000))
            << "the whole message is shown: " << message->height() << " of " << message->heightForWidth(message->width());
    }
}

}  // namespace
