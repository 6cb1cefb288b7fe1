#pragma once

#include "image/Analysis.h"
#include "outputs/OutputKinds.h"
#include "particles/Engine.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <string>

class QAction;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QTimer;

// The main window: the picture on the left, the facts about it and the
// effect's settings on the right, the commands in the menu.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    QGroupBox* GroupBox2;
    QLabel* Label3;
    QLabel* Label_x;
    QLabel* Label4;
    QLabel* Label_y;
    QLabel* Label1;
    QLabel* Label_Pixcnt;
    QLabel* Label2;
    QLabel* Label_Color;
    QLabel* Label_Colorsmp;
    QGroupBox* GroupBox1;
    QLabel* Label8;
    QSlider* TrackBar1;
    QLabel* Lb_min;
    QLabel* Lb_max;
    QLabel* Label_FC;
    QLabel* Label6;
    QLabel* Label5;
    QSlider* smp_r;
    QLabel* Label10;
    QLabel* Label11;
    QFrame* Panel1;
    QLabel* Image1;
    QAction* load1;
    QMenu* Effect1;
    QAction* N1;
    QAction* N2;
    QAction* N5;
    QAction* N6;
    QMenu* Filenum1;
    QAction* N3;
    QAction* N4;
    QMenu* Output1;
    QMenu* OutputScale;  // ×1, ×2, ×4, ×8; each item's data is its factor
    QAction* N7;
    QAction* OutputFolder;
    QAction* Run1;
    QFileDialog* OpenDialog1;
    QTimer* Timer1;

    void load1Click();
    void Image1MouseDown(int X, int Y);
    void N1Click(QAction* Sender);
    void Run1Click();
    void Timer1Timer();
    void TrackBar1Change();
    void N3Click(QAction* Sender);
    void OutputFolderClick();
    void FormDropFile(const std::string& fileName);

    // The Output menu's item that chooses `kind`.
    QAction* OutputItem(OutputKind kind) const { return outputItems_[IndexOf(kind)]; }

    TForm1();

    // Loading after the file is chosen: the Load command, and a picture named
    // on the command line.
    void OpenPicture(const std::string& fileName);

    // True once the window was closed, or destroyed by another X11 client:
    // the program ends, and a run stops before its next frame.
    bool Closed() const { return closed_; }

    // The picture, the particle pool and the random stream: they live as long
    // as the window, so a second run continues where the first left off.
    Engine engine;
    // The loaded file name less its last four characters; empty before Load.
    std::string frameBasePath;
    std::string pictureFileName;  // the loaded picture, for the sprite sheet's frame names
    // Set by every tick of the frame timer, cleared by a run per shown frame.
    bool frameTick = false;

signals:
    // Image1 shows a new copy of the working bitmap: a loaded picture, a
    // frame, the restored picture after a run.
    void pictureShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowPicture();
    void ShowBackground();
    // Shows the background colour, the count and the verdict of `analysis`.
    void ShowAnalysis(const PictureAnalysis& analysis);
    // Connects `signal` of `sender` to `handler`, run guarded.
    template <class Sender, class Signal, class Handler>
    void Connect(Sender* sender, Signal signal, Handler handler);
    // A disabled window takes no input; enabled again, it gives the keyboard
    // focus back to the control that had it.
    void SetEnabled(bool enabled);
    void WindowGone();

    // The folder of the picture last loaded in this session: the Load
    // dialog opens there, and the frames are written there.
    std::string pictureFolder_;
    std::array<QAction*, OutputKindCount> outputItems_{};  // by kind, in the order of OutputKinds
    bool closed_ = false;
    QPointer<QWidget> lastFocus_;      // the control that had the focus last, never the menu bar
    QPointer<QWidget> focusOnEnable_;  // where the focus goes back when the window is enabled
};

extern TForm1* Form1;
