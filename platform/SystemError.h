#pragma once

#include <string>

// The system's text for an errno value ("Permission denied"), for messages
// that name a file and then say why it could not be read or written.
std::string SystemReason(int error);
