// A user's session with the running bench, written as a list of steps: actions (clicks, typed values)
// and checks polled until they hold or time out. Each step runs from a fresh single-shot timer, so a
// first launch, whose click runs a nested event loop that returns only at quit, never stalls the
// script. Every check prints one "PASS name" or "FAIL name: detail" line on stdout; after a failed
// check the script skips to its closing steps (pressing quit), so the program always ends.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Script : public QObject {
public:
    // Runs `action`; returns what went wrong, or "" (it may never return: see above).
    using Action = std::function<std::string()>;
    // True once the check holds; otherwise `detail` says what was seen.
    using Check = std::function<bool(std::string &detail)>;

    // Steps run one per poll, a poll every kPollMs milliseconds of a free event loop.
    static constexpr int kPollMs = 20;

    void act(const std::string &name, Action action);
    void check(const std::string &name, Check check, int timeoutMs = 5000);
    // The steps added from here on run also after a failure.
    void closingSteps();

    // Starts the first step from the event loop that runs next.
    void start();

    int failures() const { return failed_; }
    int passes() const { return passed_; }

private:
    struct Step {
        std::string name;
        Action action;
        Check check;
        int timeoutMs = 0;
    };

    void poll();
    void fail(const std::string &name, const std::string &detail);

    std::vector<Step> steps_;
    size_t next_ = 0;
    size_t closingFrom_ = SIZE_MAX;
    bool checkStarted_ = false;
    qint64 checkDeadline_ = 0;
    int passed_ = 0;
    int failed_ = 0;
};

// Prints one line on stdout at once (the program may end without returning to the caller).
void report(const std::string &line);

// Unless the process has ended `seconds` from now, reports "FAIL <what>" and ends it with code 2, so a
// program that hangs never hangs its test.
void endWithin(int seconds, const std::string &what);
