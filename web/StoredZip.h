#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A zip archive of `members` (files of the page's file system), each stored
// as it is under its file name without the folder, in the order given: the
// form in which the page offers a frame series. Stored entries keep every
// frame byte for byte and any unzip tool reads them. Throws Exception when a
// member cannot be read or the archive cannot be written.
std::vector<std::uint8_t> StoredZip(const std::vector<std::string>& members);
void WriteStoredZip(const std::string& path, const std::vector<std::string>& members);
