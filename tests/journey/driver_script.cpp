// The step runner of the driver (see driver_script.h).
#include "driver_script.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Plays the queued steps one by one on Qt's event loop. act and check fill steps_, start books the
// first poll, and each poll handles the step at next_ until the list is used up. A check stays
// current over many polls, timed by this steady clock, which changes to the system time do not
// affect.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void report(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void endWithin(int seconds, const std::string &what)
{
    // A separate thread still fires when the event loop is stuck, and _exit ends the process
    // without running exit handlers that might hang.
    std::thread([seconds, what] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        report("FAIL " + what);
        _exit(2);
    }).detach();
}

void Script::act(const std::string &name, Action action)
{
    steps_.push_back({name, std::move(action), nullptr, 0});
}

void Script::check(const std::string &name, Check check, int timeoutMs)
{
    steps_.push_back({name, nullptr, std::move(check), timeoutMs});
}

void Script::closingSteps()
{
    closingFrom_ = steps_.size();
}

void Script::start()
{
    QTimer::singleShot(0, this, &Script::poll);
}

void Script::poll()
{
    if (next_ >= steps_.size())
        return;
    // The next poll is booked before anything runs: an action may start a loop that never returns here.
    QTimer::singleShot(kPollMs, this, &Script::poll);
    const Step &step = steps_[next_];
    if (step.action) {
        // Moved on before the action runs, or polls from a loop nested inside it would repeat the
        // same action.
        ++next_;
        report("STEP " + step.name);
        const std::string problem = step.action();
        if (!problem.empty())
            fail(step.name, problem);
        return;
    }
    // The time limit counts from the check's first poll, not from start.
    if (!checkStarted_) {
        checkStarted_ = true;
        checkDeadline_ = nowMs() + step.timeoutMs;
    }
    std::string detail;
    if (step.check(detail)) {
        checkStarted_ = false;
        ++passed_;
        ++next_;
        report("PASS " + step.name);
    } else if (nowMs() > checkDeadline_) {
        checkStarted_ = false;
        ++next_;
        fail(step.name, detail.empty() ? "timed out" : detail);
    }
}

void Script::fail(const std::string &name, const std::string &detail)
{
    ++failed_;
    report("FAIL " + name + ": " + detail);
    // Only jumps forward: a failure among the closing steps, or with none marked, goes on to the
    // next step.
    if (next_ < closingFrom_ && closingFrom_ < steps_.size())
        next_ = closingFrom_;
}
