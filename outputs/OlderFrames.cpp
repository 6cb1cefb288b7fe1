#include "outputs/OlderFrames.h"

#include "outputs/FrameNames.h"
#include "platform/Exception.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Up to this size on disk (some thousand names) a folder is read whole, which
// is cheaper than looking up the candidates' 500 names one by one; a fuller
// one (a batch's shared output folder) is not read at all.
constexpr std::uintmax_t kListedFolderBytes = std::uintmax_t{64} * 1024;

bool SmallFolder(const fs::path& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           static_cast<std::uintmax_t>(st.st_size) <= kListedFolderBytes;
}

}  // namespace

std::vector<std::string> OlderFrames(const std::string& basePath, const std::vector<WrittenFile>& written,
                                     const std::string& picture)
{
    const FrameBaseParts base = SplitFrameBase(basePath);
    const std::string& folder = base.folder;
    const std::string& stem = base.stem;

    // The series this run wrote, in the order of OutputKinds.
    std::vector<OutputKind> series;
    std::set<std::string> writtenNames;
    for (const WrittenFile& file : written) {
        if (file.path.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string name = file.path.substr(folder.size());
        writtenNames.insert(name);
        for (const OutputKindRow& row : OutputKinds)
            if (row.series && IsSeriesFileName(name, stem, row.kind) &&
                std::find(series.begin(), series.end(), row.kind) == series.end())
                series.push_back(row.kind);
    }
    const auto ofAWrittenSeries = [&](const std::string& name) {
        return std::any_of(series.begin(), series.end(),
                           [&](OutputKind kind) { return IsSeriesFileName(name, stem, kind); });
    };

    std::vector<std::string> older;
    if (series.empty())
        return older;
    // A name of a frame file that this run did not write.
    const auto consider = [&](const std::string& name, bool isRegular) {
        std::error_code ignored;
        if (isRegular && !fs::equivalent(folder + name, picture, ignored))
            older.push_back(folder + name);
    };

    const fs::path listed = folder.empty() ? fs::path(".") : fs::path(folder);
    if (SmallFolder(listed)) {
        std::error_code error;
        for (fs::directory_iterator it(listed, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code ignored;
            if (ofAWrittenSeries(name) && writtenNames.count(name) == 0)
                consider(name, it->is_regular_file(ignored));
        }
        if (!error) {
            std::sort(older.begin(), older.end());
            return older;
        }
        older.clear();
    }

    // Every name a run could have given a frame of this base in these series.
    std::set<std::string> candidates;
    for (const OutputKind kind : series)
        for (std::string& name : SeriesFileNamesOfAnyRun(stem, kind))
            candidates.insert(std::move(name));
    for (const std::string& name : candidates) {
        std::error_code ignored;
        if (writtenNames.count(name) == 0)
            consider(name, fs::is_regular_file(folder + name, ignored));
    }
    return older;  // a std::set gives them sorted
}

void RemoveFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::error_code error;
        fs::remove(path, error);
        if (error)
            throw Exception(path + ": cannot remove the file: " + error.message());
    }
}
