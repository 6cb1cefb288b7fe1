#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// The forms in which a run's frames are written, in the order of the rows of
// OutputKinds below. Count is no form: it is their number.
enum class OutputKind { Bmp, Png, Gif, Webp, Sheet, Count };

inline constexpr std::size_t OutputKindCount = static_cast<std::size_t>(OutputKind::Count);

constexpr std::size_t IndexOf(OutputKind kind)
{
    return static_cast<std::size_t>(kind);
}

// Which forms a run writes: one flag per kind, none chosen at first.
class OutputSet {
public:
    constexpr OutputSet() = default;
    constexpr OutputSet(std::initializer_list<OutputKind> kinds)
    {
        for (const OutputKind kind : kinds)
            (*this)[kind] = true;
    }
    // Every kind of the table.
    static constexpr OutputSet All()
    {
        OutputSet set;
        set.chosen_.fill(true);
        return set;
    }

    constexpr bool& operator[](OutputKind kind) { return chosen_[IndexOf(kind)]; }
    constexpr bool operator[](OutputKind kind) const { return chosen_[IndexOf(kind)]; }
    constexpr bool Any() const
    {
        for (const bool chosen : chosen_)
            if (chosen)
                return true;
        return false;
    }
    friend constexpr bool operator==(const OutputSet&, const OutputSet&) = default;

private:
    std::array<bool, OutputKindCount> chosen_{};
};

// What a run writes unless asked otherwise: the BMP series alone (the
// window's Output menu at start, the renderer without --format).
inline constexpr OutputSet DefaultOutputs{OutputKind::Bmp};

// What the writers of a row are handed: the frame drawn just now, and the
// kept frames of the whole run (outputs/FrameOutputs.h).
struct FrameToWrite;
struct RunToWrite;

// The writers of the rows below (outputs/FrameOutputs.cpp). A series writer
// writes one frame as the file `name`; a whole-run writer writes file
// `file` of `names` (WholeRunFileNames); a check runs for every chosen kind
// before any whole-run file is written, and throws when its files cannot be
// made. Each file is written atomically; a fault throws Exception.
void WriteBmpFrame(const FrameToWrite& frame, const std::string& name);
void WritePngFrame(const FrameToWrite& frame, const std::string& name);
void WriteGifFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file);
void WriteWebpFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file);
void CheckSheet(const RunToWrite& run, const std::vector<std::string>& names);
void WriteSheetFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file);

// Everything known about one output form, in one place. The command line's
// --format and its help, the window's Output menu, the page's outputs, the
// summary, the file names and the writing of the files are all made from
// this table: a new form is a new kind, a new row and its writer.
struct OutputKindRow {
    OutputKind kind;
    const char* word;                     // --format WORD; also the kind a summary and --json list the files under
    const char* caption;                  // the Output menu item
    const char* help;                     // what --format WORD writes, for the help text
    bool series;                          // one file per frame, BASE_NNN + suffix; else whole-run files
    std::array<const char*, 2> suffixes;  // what follows BASE: the series' extension, or each whole-run file's ending
    // A series: writes each frame's file.
    void (*writeFrame)(const FrameToWrite& frame, const std::string& name);
    // A whole run: checks before any whole-run file is written (or null), and
    // writes each of its files.
    void (*check)(const RunToWrite& run, const std::vector<std::string>& names);
    void (*writeRun)(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file);
};

inline constexpr auto OutputKinds = std::to_array<OutputKindRow>({
    {OutputKind::Bmp,
     "bmp",
     "BMP",
     "the frame series BASE_000.bmp ...",
     true,
     {".bmp", nullptr},
     WriteBmpFrame,
     nullptr,
     nullptr},
    {OutputKind::Png,
     "png",
     "PNG",
     "transparent frames BASE_000.png ... in decimal",
     true,
     {".png", nullptr},
     WritePngFrame,
     nullptr,
     nullptr},
    {OutputKind::Gif,
     "gif",
     "GIF",
     "one animated GIF, BASE.gif",
     false,
     {".gif", nullptr},
     nullptr,
     nullptr,
     WriteGifFile},
    {OutputKind::Webp,
     "webp",
     "WebP",
     "one lossless animated WebP, BASE.webp",
     false,
     {".webp", nullptr},
     nullptr,
     nullptr,
     WriteWebpFile},
    {OutputKind::Sheet,
     "sheet",
     "Sprite sheet",
     "a sprite sheet BASE_sheet.png with the\nAseprite-style data file BASE_sheet.json",
     false,
     {"_sheet.png", "_sheet.json"},
     nullptr,
     CheckSheet,
     WriteSheetFile},
});

// One row per kind, each in its kind's place, named. (That each row names
// the writer its form needs is checked by writing every kind: a function's
// address is no constant to compare in every build.)
constexpr bool RowsMatchKinds()
{
    for (std::size_t i = 0; i < OutputKinds.size(); ++i) {
        const OutputKindRow& row = OutputKinds[i];
        if (IndexOf(row.kind) != i || row.word == nullptr || row.caption == nullptr || row.suffixes[0] == nullptr)
            return false;
    }
    return true;
}
static_assert(OutputKinds.size() == OutputKindCount, "OutputKinds needs one row for every OutputKind");
static_assert(RowsMatchKinds(), "each row of OutputKinds stands at its kind's place and is named");

constexpr const OutputKindRow& RowOf(OutputKind kind)
{
    return OutputKinds[IndexOf(kind)];
}
