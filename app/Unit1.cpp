#include "app/Unit1.h"

#include "effects/EffectSettings.h"
#include "image/Analysis.h"
#include "image/PictureFile.h"
#include "outputs/FrameNames.h"
#include "runloop/RunPicture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

TForm1* Form1 = nullptr;

namespace {

// Creates a control owned by `owner` at its place in `parent`.
template <class Control>
Control* Place(TComponent* owner, TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new Control(owner);  // owned by `owner` from here on
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
}

// A label; it then sizes itself to its caption in the form's font. Labels
// stand above the track bars they touch, so that none of them is hidden.
TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                   const std::string& caption, TAlignment alignment = TAlignment::taLeftJustify)
{
    auto* label = new TLabel(owner);  // owned by `owner` from here on
    label->SetBounds(left, top, width, height);
    label->SetAlignment(alignment);
    label->SetCaption(caption);
    label->SetParent(parent);
    label->Widget()->raise();
    return label;
}

// A label that paints its own background in the button face colour.
TLabel* PlaceValueLabel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                        TAlignment alignment)
{
    TLabel* label = PlaceLabel(owner, parent, left, top, width, height, "", alignment);
    label->SetColor(clBtnFace);
    return label;
}

TTrackBar* PlaceTrackBar(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                         int min, int max, int position, int tabOrder)
{
    auto* trackBar = Place<TTrackBar>(owner, parent, left, top, width, height);
    trackBar->SetMin(min);
    trackBar->SetMax(max);
    trackBar->SetPosition(position);
    trackBar->SetFrequency(1);
    trackBar->SetTickMarks(TTickMark::tmBottomRight);
    trackBar->SetTabOrder(tabOrder);
    return trackBar;
}

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const std::string& caption, int tag = 0,
                   bool radioItem = false)
{
    auto* item = new TMenuItem(owner);  // owned by `owner` from here on
    item->SetCaption(caption);
    item->SetTag(tag);
    item->SetRadioItem(radioItem);
    parent->Add(item);
    return item;
}

// The freedesktop launcher: it opens a folder in the desktop's file manager.
constexpr const char* FolderLauncher = "xdg-open";

TColor FontColorFor(bool outOfLimit)
{
    return outOfLimit ? clRed : clWindowText;
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    SetCaption("ぽにゃらん ver1.0");
    SetColor(clBtnFace);
    Font()->SetName("ＭＳ Ｐゴシック");
    Font()->SetHeight(-12);
    Font()->SetColor(clWindowText);
    SetClientWidth(412);
    SetClientHeight(213);

    GroupBox2 = Place<TGroupBox>(this, this, 216, 8, 185, 89);
    GroupBox2->SetTabOrder(0);
    Label3 = PlaceLabel(this, GroupBox2, 24, 16, 38, 12, "Width : ");
    Label_x = PlaceValueLabel(this, GroupBox2, 110, 16, 4, 12, TAlignment::taRightJustify);
    Label4 = PlaceLabel(this, GroupBox2, 24, 32, 39, 12, "Height: ");
    Label_y = PlaceValueLabel(this, GroupBox2, 110, 32, 4, 12, TAlignment::taRightJustify);
    Label1 = PlaceLabel(this, GroupBox2, 24, 48, 41, 12, "Pixels : ");
    Label_Pixcnt = PlaceValueLabel(this, GroupBox2, 110, 48, 4, 12, TAlignment::taRightJustify);
    Label2 = PlaceLabel(this, GroupBox2, 24, 64, 53, 12, "BGColor : ");
    Label_Color = PlaceValueLabel(this, GroupBox2, 80, 64, 4, 12, TAlignment::taLeftJustify);
    Label_Colorsmp = PlaceValueLabel(this, GroupBox2, 128, 64, 4, 12, TAlignment::taLeftJustify);

    GroupBox1 = Place<TGroupBox>(this, this, 216, 104, 185, 105);
    GroupBox1->SetCaption("風化（右）");
    GroupBox1->SetTabOrder(1);
    TrackBar1 = PlaceTrackBar(this, GroupBox1, 80, 8, 97, 33, 1, 8, 1, 0);
    smp_r = PlaceTrackBar(this, GroupBox1, 80, 58, 97, 33, 1, 4, 4, 1);
    Label8 = PlaceLabel(this, GroupBox1, 8, 25, 48, 12, "風化速度");
    Lb_min = PlaceLabel(this, GroupBox1, 88, 42, 6, 12, "1");
    Lb_max = PlaceLabel(this, GroupBox1, 164, 42, 6, 12, "8");
    Label_FC = PlaceLabel(this, GroupBox1, 125, 57, 4, 12, "", TAlignment::taRightJustify);
    Label6 = PlaceLabel(this, GroupBox1, 8, 66, 63, 12, "サンプリング");
    Label5 = PlaceLabel(this, GroupBox1, 40, 81, 30, 12, "レート");
    Label10 = PlaceLabel(this, GroupBox1, 88, 90, 18, 12, "1/4");
    Label11 = PlaceLabel(this, GroupBox1, 164, 90, 6, 12, "1");

    Panel1 = Place<TPanel>(this, this, 8, 8, 200, 200);
    Panel1->SetColor(clGray);
    Panel1->SetTabOrder(2);
    Image1 = Place<TImage>(this, Panel1, 4, 4, 192, 192);

    MainMenu1 = new TMainMenu(this);  // owned by the form
    TMenuItem* bar = MainMenu1->Items();
    load1 = AddItem(this, bar, "Load");
    Effect1 = AddItem(this, bar, "Effect");
    N1 = AddItem(this, Effect1, SettingOf(EffectKind::WeatherRight).menuCaption, 0, true);
    N2 = AddItem(this, Effect1, SettingOf(EffectKind::WeatherLeft).menuCaption, 1, true);
    N5 = AddItem(this, Effect1, SettingOf(EffectKind::Antlion).menuCaption, 2, true);
    N6 = AddItem(this, Effect1, SettingOf(EffectKind::Burst).menuCaption, 3, true);
    Filenum1 = AddItem(this, bar, "Filenum");
    N3 = AddItem(this, Filenum1, "昇順", 0, true);
    N4 = AddItem(this, Filenum1, "降順", 0, true);
    // What a run writes, in any combination: the BMP series as always, and
    // for sprite makers transparent PNG frames, a GIF and a sprite sheet.
    Output1 = AddItem(this, bar, "Output");
    for (TMenuItem** item : {&OutputBmp, &OutputPng, &OutputGif, &OutputWebp, &OutputSheet})
        *item = AddItem(this, Output1, "");
    for (const auto& [item, kind] : OutputItems())
        item->SetCaption(RowOf(kind).caption);
    // How many times larger the PNG frames, GIF, WebP and sheet are; the tag
    // is the factor. The BMP series is never scaled.
    OutputScale = AddItem(this, Output1, "Scale");
    for (int factor : {1, 2, 4, 8})
        AddItem(this, OutputScale, "×" + std::to_string(factor), factor, true)->OnClick = [this](TObject* Sender) {
            N3Click(Sender);
        };
    OutputScale->Items(0)->SetChecked(true);
    N7 = AddItem(this, Output1, "-");
    OutputFolder = AddItem(this, Output1, "Open output folder");
    Run1 = AddItem(this, bar, "Run");
    N1->SetChecked(true);
    N3->SetChecked(true);
    OutputBmp->SetChecked(true);
    Run1->SetEnabled(false);
    OutputFolder->SetEnabled(false);
    SetMenu(MainMenu1);

    OpenDialog1 = new TOpenDialog(this);  // owned by the form
    Timer1 = new TTimer(this);            // owned by the form
    Timer1->SetInterval(100);

    load1->OnClick = [this](TObject* Sender) { load1Click(Sender); };
    for (TMenuItem* item : {N1, N2, N5, N6})
        item->OnClick = [this](TObject* Sender) { N1Click(Sender); };
    for (TMenuItem* item : {N3, N4})
        item->OnClick = [this](TObject* Sender) { N3Click(Sender); };
    for (const auto& [item, kind] : OutputItems())
        item->OnClick = [this](TObject* Sender) { OutputClick(Sender); };
    OutputFolder->OnClick = [this](TObject* Sender) { OutputFolderClick(Sender); };
    Run1->OnClick = [this](TObject* Sender) { Run1Click(Sender); };
    OnDropFile = [this](TObject* Sender, const std::string& fileName) { FormDropFile(Sender, fileName); };
    Image1->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        Image1MouseDown(Sender, Button, Shift, X, Y);
    };
    TrackBar1->OnChange = [this](TObject* Sender) { TrackBar1Change(Sender); };
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

    Label_FC->SetCaption(IntToStr(TrackBar1->Position()));
    SetWidth(420);
    SetHeight(259);
}

void TForm1::TrackBar1Change(TObject*)
{
    Label_FC->SetCaption(IntToStr(TrackBar1->Position()));
}

void TForm1::N3Click(TObject* Sender)
{
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
}

void TForm1::OutputClick(TObject* Sender)
{
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(!item->Checked());
}

void TForm1::OutputFolderClick(TObject*)
{
    // The desktop's launcher finds the file manager. It may fail only after
    // it has started (no file manager, no handler for folders): its reason
    // goes to the error box, not only to standard error. The launcher may
    // outlive the window, and the file manager it starts must survive it:
    // the process is owned by no one and deletes itself once it has ended.
    const QString folder = QDir(QFile::decodeName(pictureFolder_.c_str())).absolutePath();
    const std::string shown = QFile::encodeName(folder).toStdString() + ": the folder could not be opened: ";
    auto* launcher = new QProcess;
    launcher->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    QObject::connect(launcher, &QProcess::errorOccurred, launcher, [launcher](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            launcher->deleteLater();
    });
    QObject::connect(launcher, &QProcess::finished, Widget(), [launcher, shown](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            return;
        const QString reason = QString::fromLocal8Bit(launcher->readAllStandardError()).trimmed();
        Application->CallHandler([&] {
            throw Exception(shown + (reason.isEmpty() ? std::string(FolderLauncher) + " ended with status " + std::to_string(code)
                                                      : reason.toStdString()));
        });
    });
    QObject::connect(launcher, &QProcess::errorOccurred, Widget(), [shown](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Application->CallHandler([&] {
            throw Exception(shown + "the desktop's launcher " + FolderLauncher + " is not installed");
        });
    });
    launcher->start(QString::fromLatin1(FolderLauncher), {folder});
}

void TForm1::FormDropFile(TObject*, const std::string& fileName)
{
    OpenPicture(fileName);
}

void TForm1::N1Click(TObject* Sender)
{
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    const EffectSetting& row = EffectSettings[static_cast<std::size_t>(item->Tag())];
    GroupBox1->SetCaption(row.title);
    Label8->SetCaption(row.paramName);
    // The minimum first: every row starts at 1 and ends at 3 or more, so
    // neither value is ever refused by the range it replaces.
    TrackBar1->SetMin(row.paramMin);
    TrackBar1->SetMax(row.paramMax);
    Lb_min->SetCaption(IntToStr(TrackBar1->Min()));
    Lb_max->SetCaption(IntToStr(TrackBar1->Max()));
}

void TForm1::load1Click(TObject*)
{
    OpenDialog1->SetDefaultExt("BMP");
    OpenDialog1->SetFileName("*.BMP");
    OpenDialog1->SetFilter("All pictures|*.bmp;*.png|BMP pictures|*.bmp|PNG pictures|*.png|All files|*");
    OpenDialog1->SetInitialDir(pictureFolder_);
    if (!OpenDialog1->Execute())
        return;
    OpenPicture(OpenDialog1->FileName());
}

void TForm1::OpenPicture(const std::string& fileName)
{
    // The picture and its copy go to bitmaps of their own first: a file that
    // cannot be read leaves the loaded picture, its facts and the frame base
    // path as they were.
    const PictureInfo info = LoadPicturePair(engine.workBitmap, engine.pristineBitmap, fileName);
    frameBasePath = FrameBasePathOf(fileName);
    pictureFolder_ = ExtractFileDir(fileName);
    OutputFolder->SetEnabled(true);
    pictureFileName = fileName;

    Image1->Picture()->SetBitmap(engine.workBitmap);
    engine.imageWidth = engine.workBitmap.Width();
    engine.imageHeight = engine.workBitmap.Height();
    Label_x->SetCaption(IntToStr(engine.imageWidth));
    Label_y->SetCaption(IntToStr(engine.imageHeight));

    // A PNG's transparent pixels are its background; else the bottom-right pixel.
    const PictureAnalysis analysis =
        AnalysePicture(engine.workBitmap, DefaultBackgroundPixel(engine.workBitmap, info));
    Label_x->Font()->SetColor(FontColorFor(analysis.verdict.widthTooLarge));
    Label_y->Font()->SetColor(FontColorFor(analysis.verdict.heightTooLarge));
    ShowAnalysis(analysis);
}

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    // Beside or below a small picture the control is empty: such a press
    // picks nothing.
    if (X < 0 || Y < 0 || X >= engine.imageWidth || Y >= engine.imageHeight)
        return;
    // The same rule as Load: a picture over the size limit never runs.
    ShowAnalysis(AnalysePicture(engine.workBitmap, PixelPoint{X, Y}));
}

void TForm1::ShowAnalysis(const PictureAnalysis& analysis)
{
    engine.bgColor = analysis.bgColor;
    ShowBackground();
    Label_Pixcnt->SetCaption(IntToStr(analysis.count));
    Label_Pixcnt->Font()->SetColor(FontColorFor(analysis.verdict.countOutOfRange));
    Run1->SetEnabled(analysis.verdict.runEnabled);
}

void TForm1::ShowBackground()
{
    Label_Color->SetCaption(IntToHex(engine.bgColor, 6));
    Label_Colorsmp->SetColor(engine.bgColor);
    Label_Colorsmp->SetWidth(16);
}

void TForm1::Run1Click(TObject*)
{
    SetColor(clBlack);
    SetEnabled(false);

    RunSettings settings;
    for (TMenuItem* item : {N1, N2, N5, N6}) {
        if (item->Checked()) {
            settings.effect = static_cast<EffectKind>(item->Tag());
            break;
        }
    }
    settings.param = TrackBar1->Position();
    settings.samplingPosition = smp_r->Position();
    settings.order = N3->Checked() ? FrameOrder::Ascending : FrameOrder::Descending;

    RunCallbacks callbacks;
    // At most one frame per tick. The flag is a flag, not a counter: ticks
    // that fell while the steps were computed count once. Waiting handles the
    // next event without spinning. Closing the window ends the program: the
    // run stops here, between frames, and never inside a write.
    callbacks.waitForFrameTick = [this] {
        while (!frameTick) {
            if (Application->Terminated())
                Abort();
            Application->HandleMessage();
            if (Application->Terminated())
                Abort();
        }
        frameTick = false;
    };
    callbacks.showFrame = [this] { Image1->Picture()->SetBitmap(engine.workBitmap); };
    callbacks.loopEnded = [this] {
        SetEnabled(true);
        SetColor(clBtnFace);
    };
    RunOutputs outputs;
    outputs.basePath = frameBasePath;
    for (const auto& [item, kind] : OutputItems())
        outputs.set.*RowOf(kind).chosen = item->Checked();
    for (int i = 0; i < OutputScale->Count(); ++i)
        if (OutputScale->Items(i)->Checked())
            outputs.animation.scale = OutputScale->Items(i)->Tag();
    try {
        RunPicture(engine, pictureFileName, settings, outputs, callbacks);
    } catch (...) {
        // The window comes back usable before the error is shown.
        SetEnabled(true);
        SetColor(clBtnFace);
        throw;
    }
}

std::array<std::pair<TMenuItem*, OutputKind>, OutputKinds.size()> TForm1::OutputItems() const
{
    return {{{OutputBmp, OutputKind::Bmp},
             {OutputPng, OutputKind::Png},
             {OutputGif, OutputKind::Gif},
             {OutputWebp, OutputKind::Webp},
             {OutputSheet, OutputKind::Sheet}}};
}

void TForm1::Timer1Timer(TObject*)
{
    frameTick = true;
}
