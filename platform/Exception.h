#pragma once

#include <stdexcept>

// The platform's one error class: every failure the platform meets (a picture
// that cannot be read, a frame that cannot be written) is thrown as this, with
// a message that a user can act on.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
