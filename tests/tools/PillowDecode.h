/*
 * Runs a script on one picture file through a pipe and parses the text it prints. A line starting
 * with "duration" becomes the header; any other line is a frame, given as width, height and hex
 * pixels.
 */
#pragma once

// Reads picture files with Pillow, an independent decoder, through
// tests/tools/pil_dump.py (PONYARAN_PIL_DUMP).

#include "image/Rgba.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct PillowPicture {
    std::string header;  // "duration D loop L" for a GIF, else empty
    std::vector<RgbaImage> frames;
};

inline PillowPicture DecodeFileWithPillow(const std::string& path)
{
    PillowPicture picture;
    const std::string command = std::string(PONYARAN_PIL_DUMP) + " '" + path + "'";
    // The deleter is pclose, so the pipe is closed on every way out.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return picture;
    std::string out;
    char buffer[65536];
    // Collects the whole output before splitting it, as one line can outgrow the buffer: 100 x 100
    // pixels take 80000 digits.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);

    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("duration", 0) == 0) {
            picture.header = line;
            continue;
        }
        std::istringstream fields(line);
        RgbaImage img;
        std::string hex;
        fields >> img.width >> img.height >> hex;
        auto byte = [&](std::size_t at) {
            return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16));
        };
        // Eight digits make a pixel: ff000080 gives 255, 0, 0, 128.
        for (std::size_t i = 0; i + 8 <= hex.size(); i += 8)
            img.pixels.push_back({byte(i), byte(i + 2), byte(i + 4), byte(i + 6)});
        picture.frames.push_back(std::move(img));
    }
    return picture;
}
