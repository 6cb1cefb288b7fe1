#pragma once

#include "cli/RenderPicture.h"

#include <stdexcept>
#include <string>
#include <vector>

inline constexpr const char* Program = "ponyaran-render";
inline constexpr const char* UsageLine = "usage: ponyaran-render [options] PICTURE...  (see --help)";

// What the command line asks for, checked.
struct CommandLine {
    std::vector<std::string> pictures;
    RenderRequest request;
    int jobs = 1;
    bool quiet = false;
    bool json = false;                  // one JSON object per picture on stdout instead of the summary line
    std::vector<std::string> warnings;  // settings that work but may not do what the user expects
};

// --help or --version: the text to print before exiting 0.
struct HelpOrVersion {
    std::string text;
};

// A bad invocation; the message says what is wrong.
class UsageProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses and checks the arguments. Throws HelpOrVersion or UsageProblem.
CommandLine ParseCommandLine(int argc, char** argv);
