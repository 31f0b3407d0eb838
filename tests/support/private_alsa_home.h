// A test program's ALSA configuration of its own: a GoogleTest environment that, before any test runs
// (and so before the process first uses ALSA), makes HOME a temporary folder whose .asoundrc holds the
// given PCM definitions, and removes it at the end. ALSA reads ~/.asoundrc again whenever it changes, so
// a test may rewrite it with writeAlsaConfiguration.
// In a hint, ALSA joins the fields as "NAME...|DESC...|IOID...": a PCM defined at the top level gives its
// direction by ending its description with "|IOIDInput" or "|IOIDOutput".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class PrivateAlsaHome : public ::testing::Environment {
public:
    explicit PrivateAlsaHome(std::string configuration) : configuration_(std::move(configuration)) {}

    void SetUp() override
    {
        char pattern[] = "/tmp/bench-alsa-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home() = pattern;
        writeAlsaConfiguration(configuration_);
        setenv("HOME", pattern, 1);
        unsetenv("ALSA_CONFIG_PATH");
    }
    void TearDown() override { std::filesystem::remove_all(home()); }

    static void writeAlsaConfiguration(const std::string &configuration)
    {
        std::ofstream(home() / ".asoundrc") << configuration;
    }

private:
    static std::filesystem::path &home()
    {
        static std::filesystem::path folder;
        return folder;
    }
    std::string configuration_;
};
