// Alternates the generation panels as a user does, headless on the loopback cable: the function generator
// opened and closed, then the AM, FM/PM or MIA panel in turn, each through its launch command and its
// window's close box. After a few warm-up rounds (Qt fills its caches at the first shows), prints the
// running event loops, the loaded panels and the resident memory before and after the counted rounds.
#include "general.h"
#include "uitest.h"
#include "ui/userint.h"

#include "../support/resident_memory.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int warmUpRounds = 5;
constexpr int stepGapMs = 5;  // lets each shown window be painted, as on a desktop

struct Figures {
    int loops;
    int panels;
    double residentMB;
};

int loadedPanels()
{
    int count = 0;
    while (uitest::panelWindow(count + 1))
        ++count;
    return count;
}

Figures measure()
{
    return {uitest::runningLoops(), loadedPanels(), benchmemory::residentMB()};
}

void launchByCommand(CtrlCallbackPtr launcher)
{
    launcher(bench, 0, EVENT_COMMIT, nullptr, 0, 0);
}

void closeByCloseBox(int panel)
{
    if (QWidget *window = uitest::panelWindow(panel))
        window->close();
}

std::vector<std::function<void()>> steps;

// The next step is scheduled before this one runs, because a first launch returns only at quit.
void runStep(size_t step)
{
    QTimer::singleShot(stepGapMs, [step] {
        if (step + 1 < steps.size())
            runStep(step + 1);
        steps[step]();
    });
}

void addRounds(int rounds)
{
    const CtrlCallbackPtr siblings[] = {CallMA, CallMFMP, CallMIA};
    int *const siblingHandles[] = {&ma, &mfmp, &mia};
    for (int round = 0; round < rounds; ++round) {
        const int sibling = round % 3;
        steps.push_back([] { launchByCommand(CallGen); });
        steps.push_back([] { closeByCloseBox(generator); });
        steps.push_back([=] { launchByCommand(siblings[sibling]); });
        steps.push_back([=] { closeByCloseBox(*siblingHandles[sibling]); });
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    if (rounds <= 0) {
        std::fprintf(stderr, "panel_alternations: the number of rounds must be positive\n");
        return 2;
    }
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);

    Figures before{}, after{};
    addRounds(warmUpRounds);
    steps.push_back([&] { before = measure(); });
    addRounds(rounds);
    steps.push_back([&] {
        after = measure();
        CallQUIT(bench, 0, EVENT_COMMIT, nullptr, 0, 0);
    });
    runStep(0);
    char program[] = "bench";
    char *benchArgv[] = {program, nullptr};
    if (benchMain(1, benchArgv) != 0)
        return 1;

    std::printf("%d alternations (function generator, then AM, FM/PM or MIA), after %d warm-up rounds\n",
                rounds, warmUpRounds);
    std::printf("%-8s %14s %14s %16s\n", "", "running loops", "loaded panels", "resident (MB)");
    std::printf("%-8s %14d %14d %16.1f\n", "before", before.loops, before.panels, before.residentMB);
    std::printf("%-8s %14d %14d %16.1f\n", "after", after.loops, after.panels, after.residentMB);
    std::printf("%-8s %14d %14d %16.1f\n", "change", after.loops - before.loops, after.panels - before.panels,
                after.residentMB - before.residentMB);
    return 0;
}
