#include "app/Unit1.h"
#include "image/ImageState.h"

#include <string>

int main(int argc, char* argv[])
{
    CreateImageState();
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
