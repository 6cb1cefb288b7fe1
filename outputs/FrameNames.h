#pragma once

#include "outputs/OutputKinds.h"

#include <string>
#include <vector>

// Every name the tool gives a file, and every part of a picture's name that
// goes into one. Nothing else builds a file name.

// The numbering of the frame series (the Filenum menu, --order).
enum class FrameOrder { Ascending, Descending };

// ---- The picture's name

// The picture's name less its extension: "face" for "face.bmp" and for
// "face.jpeg", "slime" for "slime", ".hidden" for ".hidden" (a leading dot
// starts no extension), "a" for "a.b". A name ending in .bmp, .png or .dib
// (in any case) loses those four characters, as every name always did in
// the window. The frames are named after it.
std::string FrameBasePathOf(const std::string& picture);

// The picture's file name less its folder and its extension ("face" for
// "art/face.bmp"), and its extension without the dot ("bmp"; empty when the
// name has none): the sprite sheet's frame names use them.
std::string PictureTitle(const std::string& picture);
std::string PictureExtension(const std::string& picture);

// The extension of a written file's name with its dot: ".bmp" for
// "out.d/face_00A.bmp", empty for a name without one. The frames of one
// series share it, and no two series do.
std::string FileExtensionOf(const std::string& path);

// True when --out names a folder: it ends in '/' or is an existing folder.
bool OutIsFolder(const std::string& out);

// The frame base path of `picture` under --out `out`: the picture's own
// when `out` is empty; inside the folder when `out` names one; else `out`,
// less the ending of a whole-run file of `set` that it ends in, so that
// "anim.gif" with a GIF in `set` names that GIF (base "anim").
std::string FrameBaseFor(const std::string& picture, const std::string& out, const OutputSet& set = {});

// A frame base path split where its file names start: the folder with its
// final '/' ("out/" of "out/face"; empty for a bare base) and the stem that
// every file name of the run begins with ("face").
struct FrameBaseParts {
    std::string folder;
    std::string stem;
};
FrameBaseParts SplitFrameBase(const std::string& basePath);

// The name that a run of base `base` gives the file that a run of base
// `from` names `name` (`from` one of BasesNaming(name)): "pics/face_00A.bmp"
// for "/home/u/pics/face_00A.bmp" from "/home/u/pics/face" to "pics/face".
std::string NameUnderBase(const std::string& name, const std::string& from, const std::string& base);

// ---- The names a run gives its files

// The number in a frame file's name: `frame` (0, 1, ... as the frames are
// written) counting up, or 256 minus it counting down.
int FrameFileNumber(int frame, FrameOrder order);

// The base path, "_", the file number in three upper-case hex digits, ".bmp":
// the BMP series as the window has always named it (..., _009, _00A, ...).
std::string FrameFileName(const std::string& basePath, int frame, FrameOrder order);

// The base path, "_", the file number in three decimal digits, ".png": the
// transparent PNG series, so that "%03d" patterns and sorted globs read it
// (..., _009, _010, ...; counting down _256 to _001).
std::string PngFrameFileName(const std::string& basePath, int frame, FrameOrder order);

// Frame `frame` of the series `kind` (a series row of OutputKinds).
std::string SeriesFileName(OutputKind kind, const std::string& basePath, int frame, FrameOrder order);

// The whole-run files of `kind`: BASE.gif, BASE.webp, BASE_sheet.png and
// BASE_sheet.json.
std::vector<std::string> WholeRunFileNames(OutputKind kind, const std::string& basePath);

// The zip that holds the frames of the series `kind` for a download:
// BASE_png.zip, named by the kind's word.
std::string SeriesZipName(OutputKind kind, const std::string& basePath);
// The zip that holds every file of a run for a download: BASE.zip.
std::string RunZipName(const std::string& basePath);

// Every name a run of these outputs may write, frames of either length
// included, in the order of OutputKinds.
std::vector<std::string> NamesARunMayWrite(const std::string& basePath, const OutputSet& set, FrameOrder order);

// The bases whose runs of `set` in `order` may give a file the name `name`
// (NamesARunMayWrite's inverse), each with `name`'s folder: at most one per
// kind. The name forms of the kinds never meet, so runs of two different
// bases never share a name.
std::vector<std::string> BasesNaming(const std::string& name, const OutputSet& set, FrameOrder order);

// ---- Older frames

// True when `name` (a file name without folder) is one that the series
// `kind` (a series row of OutputKinds) of a run of base `stem` gives some
// frame, in either order: "_", a number from 0 to 256 in three digits of
// the series' own numbering (upper-case hexadecimal for BMP, decimal for
// PNG), then the series' extension.
bool IsSeriesFileName(const std::string& name, const std::string& stem, OutputKind kind);

// Every file name that the series `kind` of a run of base `stem` can give a
// frame.
std::vector<std::string> SeriesFileNamesOfAnyRun(const std::string& stem, OutputKind kind);
