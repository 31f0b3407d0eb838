// The four generation panel files against the control numbers of the instruments' headers: each control's
// kind and callback, captions, units and ranges (frequencies within 0 to 22050 Hz and exact at every
// whole-period value, modulating frequencies at least one step, outputs within full scale).
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"
#include "mia.h"

#include <QCheckBox>
#include <QPushButton>
#include <map>
#include <string>

using namespace generation_test;

namespace {

// Indicator and Numeric are both spin boxes, told apart by being read-only; Toggle and Button are
// both push buttons, told apart by being checkable.
enum Kind { Numeric, Indicator, Text, Switch, Ring, Graph, Timer, Button, Toggle };

struct Control {
    int number;
    Kind kind;
    const char *callback;  // "" when it has none
};

// One panel file and what it must contain. The handle is a pointer so that the table, built once,
// sees the number SetUp stores later.
struct PanelFile {
    const char *file;
    int *handle;
    std::vector<Control> controls;  // every numbered control of the file
};

// Built on the first call and kept for the whole run, so pointers to its entries stay valid. The
// first test relies on this when it maps numbers to entries. A control added to a panel file needs
// a row here, or that test reports it as unexpected.
const std::vector<PanelFile> &Panels()
{
    static const std::vector<PanelFile> panels = {
        {"generator.uir",
         &generator,
         {{GENERATOR_TIP_SEMNAL_CANAL2, Ring, ""},
          {GENERATOR_TIP_SEMNAL_CANAL1, Ring, ""},
          {GENERATOR_GRAPH_CANAL2, Graph, ""},
          {GENERATOR_AMPLITUDINE_CANAL2, Numeric, "SeteazaAmplitudineGenCanal2"},
          {GENERATOR_GRAPH_CANAL1, Graph, ""},
          {GENERATOR_FRECVENTA_CANAL2, Numeric, "SeteazaFrecventaGenCanal2"},
          {GENERATOR_FRECVENTA_CANAL1, Numeric, "SeteazaFrecventaGenCanal1"},
          {GENERATOR_AMPLITUDINE_CANAL1, Numeric, "SeteazaAmplitudineGenCanal1"},
          {GENERATOR_ASC_ECRAN2, Switch, ""},
          {GENERATOR_ASC_ECRAN1, Switch, ""},
          {GENERATOR_TIMER_GEN, Timer, "CallTimeGen"},
          {GENERATOR_TIMER_AFIS, Timer, "CallTimerAfisGen"},
          {GENERATOR_START_STOP, Toggle, "StartStopGen"},
          {GENERATOR_ON_OFF, Button, "OnOffGenerator"},
          {GENERATOR_STARE, Text, ""},
          {GENERATOR_FISIER_CANAL1, Text, ""},
          {GENERATOR_FISIER_CANAL2, Text, ""},
          {GENERATOR_VOLTI_CANAL1, Text, ""},
          {GENERATOR_VOLTI_CANAL2, Text, ""},
          {GENERATOR_STARE_IESIRE, Text, ""},
          {GENERATOR_REZOLUTIE, Text, ""}}},
        {"MA.uir",
         &ma,
         {{MA_FORMA_MODULATOARE, Ring, "SeteazaFormaModulatoareiMA"},
          {MA_GRAPH_CANAL2, Graph, ""},
          {MA_FRECVENTA_PURTATOARE, Numeric, "SeteazaFrecventaPurtatoareiMA"},
          {MA_AMPL_PURT, Numeric, "SeteazaAmplPurtMA"},
          {MA_INDICE_MODULATIE, Numeric, "SeteazaIndiceModulatieMA"},
          {MA_FACTOR_UMPLERE, Numeric, "SeteazaFactorUmplereMA"},
          {MA_GRAPH_CANAL1, Graph, ""},
          {MA_FRECVENTA_MODULATOARE, Numeric, "SeteazaFrecventaModulatoareiMA"},
          {MA_ASC_CANAL1, Switch, ""},
          {MA_MSAUP, Switch, ""},
          {MA_PURTATOARE_SUPRIMATA, Switch, ""},
          {MA_ASC_CANAL2, Switch, ""},
          {MA_TIMER_GEN, Timer, "CallTimeGenMA"},
          {MA_TIMER_AFIS, Timer, "CallTimerAfisGenMA"},
          {MA_START_STOP, Toggle, "StartStopGenMA"},
          {MA_ON_OFF, Button, "OnOffMA"},
          {MA_STARE, Text, ""},
          {MA_VOLTI_PURT, Text, ""},
          {MA_STARE_IESIRE, Text, ""},
          {MA_REZOLUTIE, Text, ""}}},
        {"MF_MP.uir",
         &mfmp,
         {{MFMP_GRAPH_CANAL2, Graph, ""},
          {MFMP_FRECVENTA_PURTATOARE, Numeric, "SeteazaFrecventaPurtatoareiMFMP"},
          {MFMP_AMPL_PURT, Numeric, "SeteazaAmplPurtMFMP"},
          {MFMP_KFKPHI, Numeric, "SeteazaKFKPHI"},
          {MFMP_AMPL_MOD, Numeric, "SeteazaAmplModMFMP"},
          {MFMP_INDICE_MODULATIE, Indicator, ""},
          {MFMP_GRAPH_CANAL1, Graph, ""},
          {MFMP_FRECVENTA_MODULATOARE, Numeric, "SeteazaFrecventaModulatoareiMFMP"},
          {MFMP_ASC_CANAL1, Switch, ""},
          {MFMP_MF_MP, Switch, ""},
          {MFMP_ASC_CANAL2, Switch, ""},
          {MFMP_TIMER_GEN, Timer, "CallTimeGenMFMP"},
          {MFMP_TIMER_AFIS, Timer, "CallTimerAfisGenMFMP"},
          {MFMP_START_STOP, Toggle, "StartStopGenMFMP"},
          {MFMP_ON_OFF, Button, "OnOffMFMP"},
          {MFMP_STARE, Text, ""},
          {MFMP_VOLTI_PURT, Text, ""},
          {MFMP_VOLTI_MOD, Text, ""},
          {MFMP_STARE_IESIRE, Text, ""},
          {MFMP_REZOLUTIE, Text, ""}}},
        {"MIA.uir", &mia, {{MIA_ON_OFF, Button, "OnOffMIA"}}},
    };
    return panels;
}

// Judges a control by its widget class, plus the properties that separate kinds sharing a class. A
// null widget matches no kind, since qobject_cast passes null through and the timer case tests for
// it.
bool IsKind(QWidget *widget, Kind kind)
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(widget);
    switch (kind) {
    case Numeric:
        return spin && !spin->isReadOnly();
    case Indicator:
        // A read-only spin box that still showed its arrows would fail here, and it is not
        // accepted as Numeric either.
        return spin && spin->isReadOnly() && spin->buttonSymbols() == QAbstractSpinBox::NoButtons;
    case Switch:
        return qobject_cast<QCheckBox *>(widget) != nullptr;
    case Ring:
        return qobject_cast<QComboBox *>(widget) != nullptr;
    case Graph:
        return qobject_cast<BenchGraph *>(widget) != nullptr;
    case Timer:
        // Compares the class by name, which needs no declaration of the timer's type here.
        return widget && widget->inherits("BenchTimer");
    case Text:
        return qobject_cast<QLabel *>(widget) != nullptr;
    case Button:
        return qobject_cast<QPushButton *>(widget) && !qobject_cast<QPushButton *>(widget)->isCheckable();
    case Toggle:
        return qobject_cast<QPushButton *>(widget) && qobject_cast<QPushButton *>(widget)->isCheckable();
    }
    return false;
}

// Callers test the result for null, so one missing spin box does not crash the checks on the
// others.
QDoubleSpinBox *Spin(int panel, int control)
{
    return ControlWidget<QDoubleSpinBox>(panel, control);
}

class PanelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const PanelFile &panel : Panels()) {
            // The handles are globals, so a panel already loaded by an earlier test is used again,
            // with whatever values that test left in its controls.
            if (*panel.handle <= 0)
                *panel.handle = LoadPanel(0, panel.file, 1);
            // A fatal failure here keeps the test body from running, so the tests can use the
            // handles without checking them again.
            ASSERT_GT(*panel.handle, 0) << panel.file;
        }
    }
};

// Compares in both directions: every row of the table must be found on the panel, then every
// numbered widget on the panel must be in the table. The first pass alone would miss a control
// added to the file.
TEST_F(PanelFiles, EveryControlHasItsNumberKindCallbackAndCaption)
{
    for (const PanelFile &panel : Panels()) {
        SCOPED_TRACE(panel.file);
        QWidget *window = uitest::panelWindow(*panel.handle);
        EXPECT_FALSE(window->windowTitle().isEmpty());
        std::map<int, const Control *> expected;
        for (const Control &c : panel.controls) {
            expected[c.number] = &c;
            QWidget *widget = uitest::control(*panel.handle, c.number);
            // Fatal because the lines below dereference the widget.
            ASSERT_NE(widget, nullptr) << "control " << c.number;
            EXPECT_TRUE(IsKind(widget, c.kind)) << widget->objectName().toStdString();
            // A property that was never set reads as an empty string, which equals the "" given in
            // the table for controls without a callback.
            EXPECT_EQ(widget->property("callback").toString().toStdString(), c.callback)
                << widget->objectName().toStdString();
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
        for (QWidget *child : window->findChildren<QWidget *>()) {
            const QVariant number = child->property("ctrlId");
            // Widgets without this property are passed over, such as the line edit Qt creates
            // inside a spin box.
            if (number.isValid()) {
                EXPECT_EQ(expected.count(number.toInt()), 1u) << child->objectName().toStdString() << " is unexpected";
            }
        }
    }
}

TEST_F(PanelFiles, RingItemsFollowTheTypeCodes)
{
    // Gives the ring's texts in order, or an empty list if the control is missing, so that the
    // comparison fails instead of crashing.
    auto items = [](int panel, int control) {
        std::vector<std::string> texts;
        if (auto *ring = ControlWidget<QComboBox>(panel, control))
            for (int i = 0; i < ring->count(); i++)
                texts.push_back(ring->itemText(i).toStdString());
        return texts;
    };
    const std::vector<std::string> all = {"Sine", "Triangle", "Square", "White noise", "WAV file"};
    EXPECT_EQ(items(generator, GENERATOR_TIP_SEMNAL_CANAL1), all);
    EXPECT_EQ(items(generator, GENERATOR_TIP_SEMNAL_CANAL2), all);
    // An item's position is its type code: "WAV file" is at index 4, so the constant must be 4.
    // Reordering the items would make the panel select another waveform than the one it names.
    EXPECT_EQ(all[SEMNAL_FISIER], "WAV file");
    // The modulating signal offers only the first three shapes, in the same order, so their codes
    // mean the same on both panels.
    EXPECT_EQ(items(ma, MA_FORMA_MODULATOARE), std::vector<std::string>(all.begin(), all.begin() + 3));
}

TEST_F(PanelFiles, ValuesCarryTheirUnits)
{
    const std::pair<int *, std::vector<std::pair<int, const char *>>> units[] = {
        {&generator,
         {{GENERATOR_FRECVENTA_CANAL1, " Hz"}, {GENERATOR_FRECVENTA_CANAL2, " Hz"},
          {GENERATOR_AMPLITUDINE_CANAL1, " FS"}, {GENERATOR_AMPLITUDINE_CANAL2, " FS"}}},
        {&ma,
         {{MA_FRECVENTA_MODULATOARE, " Hz"}, {MA_FRECVENTA_PURTATOARE, " Hz"}, {MA_AMPL_PURT, " FS"},
          {MA_FACTOR_UMPLERE, " %"}}},
        {&mfmp,
         {{MFMP_FRECVENTA_MODULATOARE, " Hz"}, {MFMP_FRECVENTA_PURTATOARE, " Hz"}, {MFMP_AMPL_PURT, " FS"},
          {MFMP_AMPL_MOD, " FS"}, {MFMP_INDICE_MODULATIE, " rad"}}},
    };
    for (const auto &[panel, list] : units)
        for (const auto &[control, suffix] : list)
            if (QDoubleSpinBox *spin = Spin(*panel, control)) {
                // The suffix is compared with its leading space, because Qt puts it directly after
                // the digits.
                EXPECT_EQ(spin->suffix().toStdString(), suffix) << spin->objectName().toStdString();
            }
}

// Writes each multiple of Step from 0 to 1024 periods and reads it back without tolerance. Step is
// 21.533203125, so the control must keep nine decimals. With two, 5 periods (107.666015625 Hz)
// would read back as 107.67, which is a little above 5 steps and quantises to 6.
TEST_F(PanelFiles, FrequencyControlsHoldEveryWholePeriodValueExactly)
{
    struct Frequency {
        int *panel;
        int control;
        bool modulating;
    };
    const Frequency frequencies[] = {
        {&generator, GENERATOR_FRECVENTA_CANAL1, false}, {&generator, GENERATOR_FRECVENTA_CANAL2, false},
        {&ma, MA_FRECVENTA_MODULATOARE, true},           {&ma, MA_FRECVENTA_PURTATOARE, false},
        {&mfmp, MFMP_FRECVENTA_MODULATOARE, true},       {&mfmp, MFMP_FRECVENTA_PURTATOARE, false},
    };
    for (const Frequency &f : frequencies) {
        QDoubleSpinBox *spin = Spin(*f.panel, f.control);
        if (!spin)
            continue;
        SCOPED_TRACE(spin->objectName().toStdString());
        // A modulating frequency of 0 would mean 0 periods, which makes the carrier 0 Hz and
        // leaves the FM index dividing by zero.
        EXPECT_GE(spin->minimum(), f.modulating ? Step : 0.0);
        EXPECT_LE(spin->maximum(), 22050.0);
        // Channel and carrier frequencies must reach half the sample rate exactly; a modulating
        // control may stop lower.
        if (!f.modulating) {
            EXPECT_EQ(spin->maximum(), 22050.0);
        }
        // A value written back must read back the same, or the next tick would quantise it again.
        for (int k = 0; k <= 1024; k++) {
            const double value = Step * k;
            // A spin box clamps what lies outside its range, so such values could not read back
            // the same. For modulating controls this leaves out k = 0.
            if (value < spin->minimum() || value > spin->maximum())
                continue;
            SetCtrlVal(*f.panel, f.control, value);
            ASSERT_EQ(Value(*f.panel, f.control), value) << k << " periods";
        }
        // With a maximum between two steps, rounding up could leave the range: 22000 Hz is 1021.68
        // periods, and 1022 periods are about 22006.9 Hz.
        EXPECT_EQ(spin->maximum(), Step * std::round(spin->maximum() / Step)) << "the maximum is a whole step";
    }
}

TEST_F(PanelFiles, DefaultAndLargestSettingsStayWithinFullScale)
{
    for (int control : {GENERATOR_AMPLITUDINE_CANAL1, GENERATOR_AMPLITUDINE_CANAL2})
        if (QDoubleSpinBox *spin = Spin(generator, control)) {
            EXPECT_LE(spin->maximum(), 1.0);
            EXPECT_GE(spin->minimum(), 0.0);
        }
    // AM: the envelope peaks at Ac (1 + m).
    QDoubleSpinBox *ac = Spin(ma, MA_AMPL_PURT), *m = Spin(ma, MA_INDICE_MODULATIE);
    // The limit is on the product, so neither maximum can be raised alone: if m may reach 1, Ac
    // may not exceed 0.5.
    if (ac && m) {
        EXPECT_LE(ac->value() * (1 + m->value()), 1.0);
        EXPECT_LE(ac->maximum() * (1 + m->maximum()), 1.0);
    }
    // FM/PM: channel 1 carries Am, channel 2 Ac.
    for (int control : {MFMP_AMPL_PURT, MFMP_AMPL_MOD})
        if (QDoubleSpinBox *spin = Spin(mfmp, control)) {
            // Each amplitude is limited by itself, without the index, because modulation moves
            // only the carrier's phase and the cosine never exceeds Ac.
            EXPECT_LE(spin->maximum(), 1.0);
        }
}

TEST_F(PanelFiles, CarrierControlsStartDimmedUntilAModulatingFrequencyIsSet)
{
    // Checked on fresh copies of the panels, since a commit undims the control for good.
    const int freshMA = LoadPanel(0, "MA.uir", 1);
    // These handles stay local, so the panels the other tests share are not replaced.
    const int freshMFMP = LoadPanel(0, "MF_MP.uir", 1);
    EXPECT_TRUE(Dimmed(freshMA, MA_FRECVENTA_PURTATOARE));
    EXPECT_TRUE(Dimmed(freshMFMP, MFMP_FRECVENTA_PURTATOARE));
    // The modulating control has to be usable from the start, since setting it is what makes the
    // carrier available.
    EXPECT_FALSE(Dimmed(freshMA, MA_FRECVENTA_MODULATOARE));
    EXPECT_FALSE(Dimmed(freshMFMP, MFMP_FRECVENTA_MODULATOARE));
}

} // namespace
