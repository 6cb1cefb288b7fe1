#pragma once

#include "image/Analysis.h"
#include "outputs/OutputKinds.h"
#include "particles/Engine.h"
#include "platform/vcl/Vcl.h"

#include <array>
#include <string>
#include <utility>

// The main window: the picture on the left, the facts about it and the
// effect's settings on the right, the commands in the menu.
class TForm1 : public TForm {
public:
    TGroupBox* GroupBox2;
    TLabel* Label3;
    TLabel* Label_x;
    TLabel* Label4;
    TLabel* Label_y;
    TLabel* Label1;
    TLabel* Label_Pixcnt;
    TLabel* Label2;
    TLabel* Label_Color;
    TLabel* Label_Colorsmp;
    TGroupBox* GroupBox1;
    TLabel* Label8;
    TTrackBar* TrackBar1;
    TLabel* Lb_min;
    TLabel* Lb_max;
    TLabel* Label_FC;
    TLabel* Label6;
    TLabel* Label5;
    TTrackBar* smp_r;
    TLabel* Label10;
    TLabel* Label11;
    TPanel* Panel1;
    TImage* Image1;
    TMainMenu* MainMenu1;
    TMenuItem* load1;
    TMenuItem* Effect1;
    TMenuItem* N1;
    TMenuItem* N2;
    TMenuItem* N5;
    TMenuItem* N6;
    TMenuItem* Filenum1;
    TMenuItem* N3;
    TMenuItem* N4;
    TMenuItem* Output1;
    TMenuItem* OutputBmp;
    TMenuItem* OutputPng;
    TMenuItem* OutputGif;
    TMenuItem* OutputWebp;
    TMenuItem* OutputSheet;
    TMenuItem* N7;
    TMenuItem* OutputFolder;
    TMenuItem* OutputScale;  // ×1, ×2, ×4, ×8
    TMenuItem* Run1;
    TOpenDialog* OpenDialog1;
    TTimer* Timer1;

    void load1Click(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void N1Click(TObject* Sender);
    void Run1Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void N3Click(TObject* Sender);
    void OutputClick(TObject* Sender);
    void OutputFolderClick(TObject* Sender);
    void FormDropFile(TObject* Sender, const std::string& fileName);

    explicit TForm1(TComponent* Owner);

    // Loading after the file is chosen: the Load command, and a picture named
    // on the command line.
    void OpenPicture(const std::string& fileName);

    // The picture, the particle pool and the random stream: they live as long
    // as the window, so a second run continues where the first left off.
    Engine engine;
    // The loaded file name less its last four characters; empty before Load.
    std::string frameBasePath;
    std::string pictureFileName;  // the loaded picture, for the sprite sheet's frame names
    // Set by every tick of the frame timer, cleared by a run per shown frame.
    bool frameTick = false;

private:
    // The Output menu's items beside the output each one chooses.
    std::array<std::pair<TMenuItem*, OutputKind>, OutputKinds.size()> OutputItems() const;
    void ShowBackground();
    // Shows the background colour, the count and the verdict of `analysis`.
    void ShowAnalysis(const PictureAnalysis& analysis);

    // The folder of the picture last loaded in this session: the Load
    // dialog opens there, and the frames are written there.
    std::string pictureFolder_;
};

extern TForm1* Form1;
