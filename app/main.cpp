#include "app/HandlerGuard.h"
#include "app/OnScreenWait.h"
#include "app/Unit1.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[])
{
    // The two questions answered without a window.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ponyaran %s\n", PONYARAN_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: ponyaran [PICTURE]\n"
                    "Opens the window; a BMP or PNG picture named here is loaded as if chosen with Load.\n");
        return 0;
    }
    QApplication application(argc, argv);
    // The program ends with its window, not with its last window: an error
    // box closed after the window does not end it twice.
    QApplication::setQuitOnLastWindowClosed(false);
    SetErrorBoxTitle(QStringLiteral("ぽにゃらん"));
    RunHandler(nullptr, [&] {
        TForm1 form;
        Form1 = &form;
        form.show();
        // A picture named on the command line loads as if chosen with Load,
        // once the window stands.
        if (argc > 1) {
            const std::string fileName = argv[1];
            RunWhenOnScreen(&form, [fileName] { Form1->OpenPicture(fileName); });
        }
        QApplication::exec();
        Form1 = nullptr;
    });
    return 0;
}
