#pragma once

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>

// Runs `write` with the process's file size limit at 4 KiB, SIGXFSZ ignored
// so that a write past the limit fails with EFBIG, and puts both back;
// answers the message of the Exception that `write` threw, empty for none.
inline std::string ErrorUnderFileSizeLimit(const std::function<void()>& write)
{
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        ADD_FAILURE() << "getrlimit(RLIMIT_FSIZE) failed";
        return {};
    }
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = [&] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    };
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
        restore();
        ADD_FAILURE() << "setrlimit(RLIMIT_FSIZE) failed";
        return {};
    }
    std::string message;
    try {
        write();
    } catch (const Exception& e) {
        message = e.what();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return message;
}
