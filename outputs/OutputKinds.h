#pragma once

#include <array>
#include <cstddef>

// The forms in which a run's frames are written.
struct OutputSet {
    bool bmp = true;     // the numbered BMP series
    bool png = false;    // a numbered transparent PNG series, BASE_000.png ... in decimal
    bool gif = false;    // one animated GIF, BASE.gif
    bool sheet = false;  // one sprite sheet, BASE_sheet.png and BASE_sheet.json
    bool webp = false;   // one animated WebP, BASE.webp

    bool Any() const { return bmp || png || gif || sheet || webp; }
    friend bool operator==(const OutputSet&, const OutputSet&) = default;
};

enum class OutputKind { Bmp, Png, Gif, Webp, Sheet };

// Everything known about one output form, in one place. The command line's
// --format and its help, the window's Output menu, the summary and the file
// names are all made from this table; a new form is a new row and its writer.
struct OutputKindRow {
    OutputKind kind;
    const char* word;     // --format WORD; also the kind a summary and --json list the files under
    const char* caption;  // the Output menu item
    const char* help;     // what --format WORD writes, for the help text
    bool OutputSet::*chosen;
    bool series;                          // one file per frame, BASE_NNN + suffix; else whole-run files
    std::array<const char*, 2> suffixes;  // what follows BASE: the series' extension, or each whole-run file's ending
};

inline constexpr std::array<OutputKindRow, 5> OutputKinds = {{
    {OutputKind::Bmp, "bmp", "BMP", "the frame series BASE_000.bmp ...", &OutputSet::bmp, true, {".bmp", nullptr}},
    {OutputKind::Png,
     "png",
     "PNG",
     "transparent frames BASE_000.png ... in decimal",
     &OutputSet::png,
     true,
     {".png", nullptr}},
    {OutputKind::Gif, "gif", "GIF", "one animated GIF, BASE.gif", &OutputSet::gif, false, {".gif", nullptr}},
    {OutputKind::Webp,
     "webp",
     "WebP",
     "one lossless animated WebP, BASE.webp",
     &OutputSet::webp,
     false,
     {".webp", nullptr}},
    {OutputKind::Sheet,
     "sheet",
     "Sprite sheet",
     "a sprite sheet BASE_sheet.png with the\nAseprite-style data file BASE_sheet.json",
     &OutputSet::sheet,
     false,
     {"_sheet.png", "_sheet.json"}},
}};

constexpr const OutputKindRow& RowOf(OutputKind kind)
{
    return OutputKinds[static_cast<std::size_t>(kind)];
}

constexpr bool Chosen(const OutputSet& set, OutputKind kind)
{
    return set.*RowOf(kind).chosen;
}
