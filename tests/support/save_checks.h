// What tests of saving share: a file's bytes, a folder's names (to see that no temporary was left), and a
// child that saves over one file again and again until it is killed at a random point of a save.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testsupport {

inline std::string contentsOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How one round of a killed saver went.
enum class KilledSaver { SavedNothing, EndedByItself, Killed };

// Starts `argv` (a program that writes one byte to stdout once its first save is done and then saves on),
// waits for that byte, lets it run up to `longestDelay` more (a random part of it) and kills it. The
// child's stderr goes nowhere when `quiet`.
inline KilledSaver killSaverAtRandom(const std::vector<std::string> &argv, std::chrono::microseconds longestDelay,
                                     bool quiet)
{
    static std::mt19937 random(std::random_device{}());
    int ready[2];
    if (pipe(ready) != 0)
        return KilledSaver::SavedNothing;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> arguments;
    for (const std::string &argument : argv)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    pid_t child = 0;
    const bool started = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char first = 0;
    const bool saved = started && read(ready[0], &first, 1) == 1;
    close(ready[0]);
    if (!started)
        return KilledSaver::SavedNothing;
    if (saved) {
        std::uniform_int_distribution<long long> delay(0, longestDelay.count());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    }
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !saved)
        return KilledSaver::SavedNothing;
    return WIFSIGNALED(status) ? KilledSaver::Killed : KilledSaver::EndedByItself;
}

}  // namespace testsupport
