#pragma once

#include <string>

// Opens `folder` in the desktop's file manager; an empty name is the working
// directory. Throws Exception when the desktop has nothing to show it with.
void ShellOpenFolder(const std::string& folder);
