// How much processor time a Run in the window takes. The run is paced by the
// 100 ms frame timer, so its wall time is about 0.1 s a frame; the processor
// time should be a small part of that, since the wait for a tick blocks in
// the event loop instead of polling it.
//
// Usage: window_run_cpu [WIDTH HEIGHT]   (start under xvfb-run, or with
// QT_QPA_PLATFORM=offscreen). The picture is all foreground but its
// bottom-right pixel; the effect is weathering to the right, slider at 1.

#include "app/HandlerGuard.h"
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 160;
    const int height = argc > 2 ? std::atoi(argv[2]) : 25;
    QApplication application(argc, argv);
    SetErrorBoxTitle(QStringLiteral("ぽにゃらん"));
    TForm1 form;
    Form1 = &form;
    form.show();

    QTemporaryDir dir;
    const std::string path = (dir.path() + "/sprite.bmp").toStdString();
    {
        Bitmap picture;
        picture.Create(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Canvas().Pixels(x, y,
                                        RGBColor(static_cast<std::uint8_t>(x * 255 / width), 80,
                                                 static_cast<std::uint8_t>(y * 255 / height)));
        picture.Canvas().Pixels(width - 1, height - 1, clWhite);
        picture.SaveToFile(path);
    }
    Form1->OpenPicture(path);
    if (!Form1->Run1->isEnabled()) {
        std::fprintf(stderr, "the picture may not run (%d x %d)\n", width, height);
        return 1;
    }
    QCoreApplication::processEvents();

    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    Form1->Run1->trigger();
    const double cpu = CpuSeconds() - cpuBefore;
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const auto frames = QDir(dir.path()).entryList({"sprite_*.bmp"}, QDir::Files).size();
    std::printf("picture %d x %d: %lld frames in %.2f s wall, %.3f s processor (%.1f%% of the wall time)\n", width,
                height, static_cast<long long>(frames), seconds, cpu, 100.0 * cpu / seconds);
    return 0;
}
