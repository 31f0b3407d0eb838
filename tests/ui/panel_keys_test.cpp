// Keys a panel file gives its buttons and switches, on real widgets: a key presses its button as a click
// does, switches sharing a key move together to the opposite of the first one's state, buttons sharing one
// are each pressed, a dimmed control is left alone, a focused button, switch, field or list keeps the keys
// it uses itself, and panel files whose keys cannot work are refused with the reason.
#include "keys_panel.h"
#include "uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int KEYS_RUN = 1;
constexpr int KEYS_HOLD1 = 2;
constexpr int KEYS_HOLD2 = 3;
constexpr int KEYS_RESET1 = 4;
constexpr int KEYS_RESET2 = 5;
constexpr int KEYS_VALUE = 6;
constexpr int KEYS_MODE = 7;

std::vector<int> committed;  // the controls whose callback ran, in order

}  // namespace

BENCH_CALLBACK KeysTestCommit(int, int control, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        committed.push_back(control);
    return 0;
}

namespace {

class PanelKeys : public KeysPanel {
protected:
    void SetUp() override
    {
        KeysPanel::SetUp();
        committed.clear();
    }

    int value(int control) const
    {
        int shown = -1;
        EXPECT_EQ(GetCtrlVal(panel, control, &shown), 0);
        return shown;
    }
    void press(const char *key, int focusedControl = 0)
    {
        uitest::pressWindowKey(panel, QKeySequence(key), focusedControl ? uitest::control(panel, focusedControl) : nullptr);
    }
};

TEST_F(PanelKeys, KeyPressesItsButtonAsAClickDoes)
{
    press("Space");
    EXPECT_EQ(value(KEYS_RUN), 1);
    EXPECT_EQ(committed, std::vector<int>{KEYS_RUN});
    press("Space");
    EXPECT_EQ(value(KEYS_RUN), 0);
    EXPECT_EQ(committed, (std::vector<int>{KEYS_RUN, KEYS_RUN}));
}

TEST_F(PanelKeys, SwitchesSharingAKeyTakeTheOppositeOfTheFirstOnesState)
{
    SetCtrlVal(panel, KEYS_HOLD2, 1);  // the two switches apart: the first one decides
    press("F");
    EXPECT_EQ(value(KEYS_HOLD1), 1);
    EXPECT_EQ(value(KEYS_HOLD2), 1);
    EXPECT_EQ(committed, std::vector<int>{KEYS_HOLD1}) << "a switch already where it goes is left alone";
    press("F");
    EXPECT_EQ(value(KEYS_HOLD1), 0);
    EXPECT_EQ(value(KEYS_HOLD2), 0);
    EXPECT_EQ(committed, (std::vector<int>{KEYS_HOLD1, KEYS_HOLD1, KEYS_HOLD2}));
}

TEST_F(PanelKeys, ButtonsSharingAKeyAreEachPressedAndADimmedOneIsNot)
{
    press("R");
    EXPECT_EQ(committed, (std::vector<int>{KEYS_RESET1, KEYS_RESET2}));
    committed.clear();
    SetCtrlAttribute(panel, KEYS_RESET1, ATTR_DIMMED, 1);
    press("R");
    EXPECT_EQ(committed, std::vector<int>{KEYS_RESET2});
}

// Space on a focused button or switch presses that control; a field or a list takes the keys it uses.
TEST_F(PanelKeys, FocusedControlKeepsTheKeysItUses)
{
    struct Case {
        const char *key;
        int focused;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Space", KEYS_HOLD1, {KEYS_HOLD1}},
        {"Space", KEYS_RESET2, {KEYS_RESET2}},
        {"Space", KEYS_VALUE, {}},
        {"Space", KEYS_MODE, {}},
        {"F", KEYS_VALUE, {}},
    };
    for (const Case &c : cases) {
        committed.clear();
        press(c.key, c.focused);
        EXPECT_EQ(committed, c.expected) << c.key << " on control " << c.focused;
        EXPECT_EQ(value(KEYS_RUN), 0) << c.key << " on control " << c.focused;
    }
}

TEST_F(PanelKeys, EachKeyIsOneCommandOfTheWindowNamedByItsControls)
{
    QStringList commands;
    for (const QAction *action : uitest::panelWindow(panel)->actions()) {
        if (action->objectName().startsWith("key "))
            commands << action->shortcut().toString() + "=" + action->text();
    }
    EXPECT_EQ(commands, (QStringList{"Space=Run / Stop", "F=Hold 1, Hold 2", "R=Reset 1, Reset 2"}));
}

TEST(PanelKeysRefused, PanelWhoseKeyCannotWorkIsRefusedWithTheReason)
{
    struct Case {
        const char *file;
        const char *reason;
    };
    const Case cases[] = {
        {"bad_key.uir", "REFUSED_CONTROL: key \"Ctrl+Wibble\" is not a key"},
        {"key_on_numeric.uir", "REFUSED_CONTROL has a key but is neither a button nor a switch"},
        {"key_taken.uir", "key Ctrl+Shift+P is already the window's command \"Save &picture as PNG…\""},
    };
    ASSERT_EQ(InitUIRunTimeEx(nullptr, nullptr, nullptr), 1);
    uitest::setPanelFolder(UI_TEST_PANELS);
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadPanel(0, c.file, 1), UIEBadPanelFile) << c.file;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("cannot load panel file ") + c.file + ": "), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.reason), std::string::npos) << printed;
    }
    uitest::discardPanels();
}

}  // namespace
