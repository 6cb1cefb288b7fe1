/*
 * Provokes two failures of loading at run time, an absent library and an absent function, and
 * checks how each message begins.
 */
#include "platform/LibraryOnDemand.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a plain function pointer, so the lambdas passed in must capture nothing. The fallback text
// makes the prefix checks fail if nothing is thrown.
std::string ErrorOf(void (*call)())
{
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(LibraryOnDemand, names_a_library_it_cannot_open_and_a_function_the_library_lacks)
{
    const std::string absent = ErrorOf([] { OpenLibrary("libponyaran-absent.so.0"); });
    EXPECT_EQ(absent.rfind("cannot load the library libponyaran-absent.so.0: ", 0), 0u) << absent;

    void* libc = OpenLibrary("libc.so.6");
    EXPECT_NE(FunctionOf(libc, "libc.so.6", "strlen"), nullptr);
    const std::string lacking = ErrorOf([] { FunctionOf(OpenLibrary("libc.so.6"), "libc.so.6", "ponyaran_absent"); });
    EXPECT_EQ(lacking.rfind("the library libc.so.6 has no function ponyaran_absent: ", 0), 0u) << lacking;
}

}  // namespace
