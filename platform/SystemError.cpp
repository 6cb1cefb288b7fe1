/*
 * Looks up errno text through the standard library's generic (POSIX) category.
 */
#include "platform/SystemError.h"

#include <system_error>

std::string SystemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}
