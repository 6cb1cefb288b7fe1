#pragma once

// Shared by the window tests: a QtTest main that brings up the application
// as the program does, and small pictures written as BMP files.

#include "app/HandlerGuard.h"
#include "platform/Bitmap.h"

#include <QApplication>
#include <QtTest>

#include <string>
#include <vector>

// Every window test program runs under one application, set up as the
// program sets it up.
#define PONYARAN_QTEST_MAIN(TestClass)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QApplication application(argc, argv);                                                                          \
        QApplication::setQuitOnLastWindowClosed(false);                                                                \
        SetErrorBoxTitle(QStringLiteral("ぽにゃらん"));                                                                \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// A width x height picture in the background colour whose first `foreground`
// pixels, row by row, are in the foreground colour. The bottom-right pixel,
// which Load takes as the background, is never one of them.
inline void MakePicture(Bitmap& picture, int width, int height, int foreground, TColor background,
                        TColor foregroundColor)
{
    picture.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Canvas().Pixels(x, y, y * width + x < foreground ? foregroundColor : background);
}

inline std::string WritePicture(const QString& folder, const QString& name, const Bitmap& picture)
{
    const std::string path = (folder + "/" + name).toStdString();
    picture.SaveToFile(path);
    return path;
}

// The small picture the Run tests load: 12 x 10, 60 red pixels on white.
inline std::string WriteRunPicture(const QString& folder, const QString& name)
{
    Bitmap picture;
    MakePicture(picture, 12, 10, 60, clWhite, RGBColor(200, 40, 10));
    return WritePicture(folder, name, picture);
}

inline std::vector<std::uint8_t> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Names of the files in `folder`, sorted, the hidden ones included.
inline QStringList FilesIn(const QString& folder)
{
    QDir dir(folder);
    return dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
