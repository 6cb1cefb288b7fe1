#include "app/Unit1.h"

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
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->SetTitle("ぽにゃらん");
        Application->CreateForm(Form1);
        // A picture named on the command line loads as if chosen with Load,
        // once the window stands.
        if (argc > 1) {
            const std::string fileName = argv[1];
            Application->Queue([fileName] { Form1->OpenPicture(fileName); });
        }
        Application->Run();
    } catch (const Exception& E) {
        Application->ShowException(E);
    }
    return 0;
}
