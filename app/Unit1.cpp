#include "app/Unit1.h"

#include "app/Background.h"
#include "app/BitmapToQt.h"
#include "app/DestroyWatch.h"
#include "app/FileChooser.h"
#include "app/FixedSize.h"
#include "app/FolderLauncher.h"
#include "app/GroupBoxLook.h"
#include "app/HandlerGuard.h"
#include "app/JapaneseFont.h"
#include "app/MenuKeys.h"
#include "app/PictureAsIs.h"
#include "effects/EffectSettings.h"
#include "image/Analysis.h"
#include "image/LoadPicture.h"
#include "outputs/FrameNames.h"
#include "platform/Exception.h"
#include "platform/HexText.h"
#include "runloop/Run.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include <optional>

TForm1* Form1 = nullptr;

namespace {

// The first local file of a drop; empty when it holds none.
QString DroppedFile(const QMimeData* data)
{
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return {};
}

// Sets the label's text; the label then sizes itself to it in its font, a
// right-aligned one keeping its right edge.
void SetCaption(QLabel* label, const QString& caption)
{
    label->setText(caption);
    const QFontMetrics metrics(label->font());
    const int width = metrics.horizontalAdvance(caption.isEmpty() ? QStringLiteral(" ") : caption);
    const int left = label->alignment() & Qt::AlignRight ? label->x() + label->width() - width : label->x();
    label->setGeometry(left, label->y(), width, metrics.height());
}

// A label at its place; labels stand above the sliders they touch, so that
// none of them is hidden.
QLabel* PlaceLabel(QWidget* parent, int left, int top, int width, const QString& caption,
                   Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(parent);  // owned by `parent`
    label->setAlignment(alignment | Qt::AlignTop);
    label->setGeometry(left, top, width, 12);
    SetCaption(label, caption);
    return label;
}

// A label that paints its own background in the button face colour.
QLabel* PlaceValueLabel(QWidget* parent, int left, int top, Qt::Alignment alignment)
{
    QLabel* label = PlaceLabel(parent, left, top, 4, QString(), alignment);
    SetBackground(label, QApplication::palette().color(QPalette::Button));
    return label;
}

QSlider* PlaceSlider(QWidget* parent, int left, int top, int min, int max, int position)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);  // owned by `parent`
    slider->setGeometry(left, top, 97, 33);
    slider->setRange(min, max);
    slider->setValue(position);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QAction* AddItem(QMenu* menu, const QString& caption, int tag, QActionGroup* radioGroup = nullptr)
{
    QAction* item = menu->addAction(caption);  // owned by the menu
    item->setData(tag);
    item->setCheckable(true);
    if (radioGroup)
        radioGroup->addAction(item);
    return item;
}

// A caption of the effect table less the full-width spaces that pad it to
// five characters: the parameter's name as the panel first shows it.
QString UnpaddedCaption(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    while (text.endsWith(QChar(0x3000)))
        text.chop(1);
    return text;
}

// The sampling slider's caption at `position`: the share of drawn steps
// shown, "1/4" at 1 to "1" at 4.
QString SamplingCaption(int position)
{
    const int every = MaxSamplingRate - position + 1;
    return every == 1 ? QStringLiteral("1") : "1/" + QString::number(every);
}

void SetFontColor(QLabel* label, bool outOfLimit)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     outOfLimit ? ToQColor(clRed) : QApplication::palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

}  // namespace

template <class Sender, class Signal, class Handler>
void TForm1::Connect(Sender* sender, Signal signal, Handler handler)
{
    connect(sender, signal, this, [this, handler] { RunHandler(this, handler); });
}

TForm1::TForm1()
{
    setWindowTitle(QStringLiteral("ぽにゃらん ver1.0"));
    setFont(WithJapaneseFallback(font(), QStringLiteral("ＭＳ Ｐゴシック"), 12));
    auto* client = new QWidget;  // owned by the window
    setCentralWidget(client);
    SetBackground(client, QApplication::palette().color(QPalette::Button));

    GroupBox2 = NewGroupBox(QString(), client);
    GroupBox2->setGeometry(216, 8, 185, 89);
    Label3 = PlaceLabel(GroupBox2, 24, 16, 38, QStringLiteral("Width : "));
    Label_x = PlaceValueLabel(GroupBox2, 110, 16, Qt::AlignRight);
    Label4 = PlaceLabel(GroupBox2, 24, 32, 39, QStringLiteral("Height: "));
    Label_y = PlaceValueLabel(GroupBox2, 110, 32, Qt::AlignRight);
    Label1 = PlaceLabel(GroupBox2, 24, 48, 41, QStringLiteral("Pixels : "));
    Label_Pixcnt = PlaceValueLabel(GroupBox2, 110, 48, Qt::AlignRight);
    Label2 = PlaceLabel(GroupBox2, 24, 64, 53, QStringLiteral("BGColor : "));
    Label_Color = PlaceValueLabel(GroupBox2, 80, 64, Qt::AlignLeft);
    Label_Colorsmp = PlaceValueLabel(GroupBox2, 128, 64, Qt::AlignLeft);

    // The panel starts as the effect a run starts with, at its start positions.
    const RunSettings start;
    const EffectSetting& effect = SettingOf(start.effect);
    GroupBox1 = NewGroupBox(QString::fromUtf8(effect.title), client);
    GroupBox1->setGeometry(216, 104, 185, 105);
    TrackBar1 = PlaceSlider(GroupBox1, 80, 8, effect.paramMin, effect.paramMax, start.param);
    smp_r = PlaceSlider(GroupBox1, 80, 58, MinSamplingRate, MaxSamplingRate, start.samplingPosition);
    Label8 = PlaceLabel(GroupBox1, 8, 25, 48, UnpaddedCaption(effect.paramName));
    Lb_min = PlaceLabel(GroupBox1, 88, 42, 6, QString::number(effect.paramMin));
    Lb_max = PlaceLabel(GroupBox1, 164, 42, 6, QString::number(effect.paramMax));
    Label_FC = PlaceLabel(GroupBox1, 125, 57, 4, QString(), Qt::AlignRight);
    Label6 = PlaceLabel(GroupBox1, 8, 66, 63, QStringLiteral("サンプリング"));
    Label5 = PlaceLabel(GroupBox1, 40, 81, 30, QStringLiteral("レート"));
    Label10 = PlaceLabel(GroupBox1, 88, 90, 18, SamplingCaption(MinSamplingRate));
    Label11 = PlaceLabel(GroupBox1, 164, 90, 6, SamplingCaption(MaxSamplingRate));
    setTabOrder(TrackBar1, smp_r);

    // The picture control is as large as a picture that may run, inside a
    // raised frame of 4 pixels.
    Panel1 = new QFrame(client);
    Panel1->setGeometry(8, 8, MaxImageSide + 8, MaxImageSide + 8);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SetBackground(Panel1, ToQColor(clGray));
    // The picture drawn unscaled from its top-left corner, clipped.
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(4, 4, MaxImageSide, MaxImageSide);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DrawPictureAsIs(Image1);
    Image1->installEventFilter(this);

    QMenuBar* bar = menuBar();
    load1 = bar->addAction(QStringLiteral("Load"));
    Effect1 = bar->addMenu(QStringLiteral("Effect"));
    auto* effects = new QActionGroup(this);
    N1 = AddItem(Effect1, SettingOf(EffectKind::WeatherRight).menuCaption, 0, effects);
    N2 = AddItem(Effect1, SettingOf(EffectKind::WeatherLeft).menuCaption, 1, effects);
    N5 = AddItem(Effect1, SettingOf(EffectKind::Antlion).menuCaption, 2, effects);
    N6 = AddItem(Effect1, SettingOf(EffectKind::Burst).menuCaption, 3, effects);
    Filenum1 = bar->addMenu(QStringLiteral("Filenum"));
    auto* orders = new QActionGroup(this);
    N3 = AddItem(Filenum1, QStringLiteral("昇順"), 0, orders);
    N4 = AddItem(Filenum1, QStringLiteral("降順"), 0, orders);
    // What a run writes, in any combination: the BMP series as always, and
    // for sprite makers transparent PNG frames, a GIF, a WebP and a sprite sheet.
    Output1 = bar->addMenu(QStringLiteral("Output"));
    for (const OutputKindRow& row : OutputKinds) {
        QAction* item = AddItem(Output1, QString::fromUtf8(row.caption), 0);
        item->setChecked(DefaultOutputs[row.kind]);
        outputItems_[IndexOf(row.kind)] = item;
    }
    // How many times larger the PNG frames, GIF, WebP and sheet are. The BMP
    // series is never scaled.
    OutputScale = Output1->addMenu(QStringLiteral("Scale"));
    auto* scales = new QActionGroup(this);
    for (int factor : {1, 2, 4, 8}) {
        QAction* item = AddItem(OutputScale, "×" + QString::number(factor), factor, scales);
        Connect(item, &QAction::triggered, [this, item] { N3Click(item); });
    }
    OutputScale->actions().front()->setChecked(true);
    N7 = Output1->addSeparator();
    OutputFolder = Output1->addAction(QStringLiteral("Open output folder"));
    Run1 = bar->addAction(QStringLiteral("Run"));
    N1->setChecked(true);
    N3->setChecked(true);
    Run1->setEnabled(false);
    OutputFolder->setEnabled(false);
    // Menus open as windows of their own, which take no font from the form.
    for (QMenu* menu : {Effect1, Filenum1, Output1, OutputScale})
        menu->setFont(font());
    AnswerMenuKeys(this);

    Timer1 = new QTimer(this);
    // A precise timer never fires a tick early; a coarse one may, by up to 5%.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->start(FramePaceMs);

    Connect(load1, &QAction::triggered, [this] { load1Click(); });
    for (QAction* item : {N1, N2, N5, N6})
        Connect(item, &QAction::triggered, [this, item] { N1Click(item); });
    for (QAction* item : {N3, N4})
        Connect(item, &QAction::triggered, [this, item] { N3Click(item); });
    Connect(OutputFolder, &QAction::triggered, [this] { OutputFolderClick(); });
    Connect(Run1, &QAction::triggered, [this] { Run1Click(); });
    Connect(TrackBar1, &QSlider::valueChanged, [this] { TrackBar1Change(); });
    Connect(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    setAcceptDrops(true);
    // The control that had the focus last, so that it gets it back when the
    // window is enabled again: disabling the window takes the focus from it,
    // and the menu bar borrows it while the keyboard is in the menus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && now->window() == this && !qobject_cast<QMenuBar*>(now))
            lastFocus_ = now;
    });
    WatchDestroyedFromOutside(this, [this] { WindowGone(); });

    SetCaption(Label_FC, QString::number(TrackBar1->value()));
    FixWindowSize(this, QSize(420, 259), QSize(412, 213));
}

void TForm1::TrackBar1Change()
{
    SetCaption(Label_FC, QString::number(TrackBar1->value()));
}

void TForm1::N3Click(QAction* Sender)
{
    Sender->setChecked(true);
}

void TForm1::OutputFolderClick()
{
    OpenFolder(this, QFile::decodeName(pictureFolder_.c_str()));
}

void TForm1::FormDropFile(const std::string& fileName)
{
    OpenPicture(fileName);
}

void TForm1::N1Click(QAction* Sender)
{
    Sender->setChecked(true);
    const EffectSetting& row = EffectSettings[static_cast<std::size_t>(Sender->data().toInt())];
    GroupBox1->setTitle(QString::fromUtf8(row.title));
    SetCaption(Label8, QString::fromUtf8(row.paramName));
    // The minimum first: every row starts at 1 and ends at 3 or more, so
    // neither value is ever refused by the range it replaces. A position
    // outside the new range moves to its nearer end, and the slider tells.
    TrackBar1->setMinimum(row.paramMin);
    TrackBar1->setMaximum(row.paramMax);
    SetCaption(Lb_min, QString::number(TrackBar1->minimum()));
    SetCaption(Lb_max, QString::number(TrackBar1->maximum()));
}

void TForm1::load1Click()
{
    // A dialog of its own for each Load. A file dialog reads the folder it
    // shows and watches it for as long as it lives: one kept hidden between
    // Loads would read the whole folder again for every frame that a run
    // writes there, and hold what it read. What the user set in it (the view,
    // the folders visited) is carried from one Load to the next.
    QFileDialog dialog(this);
    OpenDialog1 = &dialog;
    // Qt's own dialog everywhere, so that the listing follows the filters
    // below whatever the desktop offers.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!openDialogState_.isEmpty())
        dialog.restoreState(openDialogState_);
    // The listing ignores case, as file names on the desktop this tool was
    // made for do: "*.bmp" lists FACE.BMP too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters({QStringLiteral("All pictures (*.bmp *.png)"), QStringLiteral("BMP pictures (*.bmp)"),
                           QStringLiteral("PNG pictures (*.png)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("BMP"));
    // The folder first: the name below is taken relative to it.
    dialog.setDirectory(pictureFolder_.empty() ? QDir::currentPath() : QFile::decodeName(pictureFolder_.c_str()));
    dialog.selectNameFilter(dialog.nameFilters().front());
    // The filters limit the listing; the wildcard in the name box stays as
    // text there until the user types over it.
    dialog.selectFile(QStringLiteral("*.BMP"));
    const std::optional<std::string> chosen = ChooseFile(dialog);
    openDialogState_ = dialog.saveState();
    // The keyboard goes back to the control that had it before Load, not to
    // the menu bar that chose Load.
    if (lastFocus_ && lastFocus_->isEnabled())
        lastFocus_->setFocus(Qt::OtherFocusReason);
    if (chosen)
        OpenPicture(*chosen);
}

void TForm1::OpenPicture(const std::string& fileName)
{
    // The picture and its copy go to bitmaps of their own first: a file that
    // cannot be read leaves the loaded picture, its facts and the frame base
    // path as they were.
    const LoadedPicture loaded = LoadPicture(engine, fileName, LoadBoundsOf(Program::Window));
    frameBasePath = FrameBasePathOf(fileName);
    pictureFolder_ = QFile::encodeName(QFileInfo(QFile::decodeName(fileName.c_str())).absolutePath()).toStdString();
    OutputFolder->setEnabled(true);
    pictureFileName = fileName;

    ShowPicture();
    SetCaption(Label_x, QString::number(engine.imageWidth));
    SetCaption(Label_y, QString::number(engine.imageHeight));
    SetFontColor(Label_x, loaded.analysis.verdict.widthTooLarge);
    SetFontColor(Label_y, loaded.analysis.verdict.heightTooLarge);
    ShowAnalysis(loaded.analysis);
}

void TForm1::Image1MouseDown(int X, int Y)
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
    SetCaption(Label_Pixcnt, QString::number(analysis.count));
    SetFontColor(Label_Pixcnt, analysis.verdict.countOutOfRange);
    Run1->setEnabled(analysis.verdict.runEnabled);
}

void TForm1::ShowBackground()
{
    SetCaption(Label_Color, QString::fromStdString(HexText(engine.bgColor, 6)));
    SetBackground(Label_Colorsmp, ToQColor(engine.bgColor));
    Label_Colorsmp->resize(16, Label_Colorsmp->height());
}

void TForm1::ShowPicture()
{
    // The control shows the picture's top-left corner, clipped to its size:
    // of a large picture only that part is made into a pixmap.
    Image1->setPixmap(QPixmap::fromImage(ToQImage(engine.workBitmap, Image1->size())));
    emit pictureShown();
}

void TForm1::Run1Click()
{
    RunOutputs outputs;
    outputs.basePath = frameBasePath;
    for (const OutputKindRow& row : OutputKinds)
        outputs.set[row.kind] = OutputItem(row.kind)->isChecked();
    for (QAction* item : OutputScale->actions())
        if (item->isChecked())
            outputs.animation.scale = item->data().toInt();
    // A run that would write nothing is refused before the window turns black.
    if (!outputs.set.Any())
        throw Exception("Choose an output in the Output menu first: this run would write nothing.");

    SetBackground(centralWidget(), Qt::black);
    SetEnabled(false);

    RunSettings settings;
    for (QAction* item : {N1, N2, N5, N6}) {
        if (item->isChecked()) {
            settings.effect = static_cast<EffectKind>(item->data().toInt());
            break;
        }
    }
    settings.param = TrackBar1->value();
    settings.samplingPosition = smp_r->value();
    settings.order = N3->isChecked() ? FrameOrder::Ascending : FrameOrder::Descending;

    std::optional<Run> run;
    bool shownBack = false;
    // However the run ends, the window comes back usable in its own colour,
    // then shows the picture, which the run has put back by then.
    const auto comeBack = [&] {
        SetEnabled(true);
        SetBackground(centralWidget(), QApplication::palette().color(QPalette::Button));
        if (run && !shownBack) {
            run->Stop();
            ShowPicture();
            shownBack = true;
        }
    };
    try {
        run.emplace(engine, pictureFileName, settings, outputs);
        while (run->Next()) {
            // At most one frame per tick. The flag is a flag, not a counter:
            // ticks that fell while the steps were computed count once.
            // Waiting handles the next event without spinning. Closing the
            // window ends the program: the run stops here, between frames,
            // and never inside a write.
            while (!frameTick && !closed_)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (closed_)
                break;
            frameTick = false;
            ShowPicture();
            run->WriteFrame();
        }
        comeBack();
        // A closed window writes no whole-run file: the program ends.
        if (!closed_)
            run->Finish();
    } catch (...) {
        // The window is usable again before the error is shown.
        comeBack();
        throw;
    }
}

void TForm1::Timer1Timer()
{
    frameTick = true;
}

void TForm1::SetEnabled(bool enabled)
{
    if (!enabled && isEnabled())
        focusOnEnable_ = lastFocus_;
    setEnabled(enabled);
    if (enabled && focusOnEnable_) {
        if (focusOnEnable_->window() == this && focusOnEnable_->isEnabled())
            focusOnEnable_->setFocus(Qt::OtherFocusReason);
        focusOnEnable_ = nullptr;
    }
}

void TForm1::WindowGone()
{
    closed_ = true;
    // Leaves the event loop as soon as control gets back to it, and wakes a
    // run that waits for its next frame.
    QCoreApplication::exit(0);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Every mouse button, with any modifier keys, picks alike.
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        RunHandler(this, [this, at] { Image1MouseDown(at.x(), at.y()); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    WindowGone();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (isEnabled() && !DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (!isEnabled() || path.isEmpty())
        return;
    event->acceptProposedAction();
    RunHandler(this, [this, name = QFile::encodeName(path).toStdString()] { FormDropFile(name); });
}
