#include "app/QtHelpers.h"

#include "platform/Exception.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

#include <xcb/xproto.h>

#include <algorithm>
#include <utility>

namespace {

QString errorBoxTitle;
ErrorBoxHook errorBoxTestHook;
FileDialogHook fileDialogTestHook;

// The application's style, except that the menu bar takes the keyboard: a
// lone Alt enters it, the arrow keys move in it, Enter and Down open a
// submenu. Qt's menu bar does all of that itself once its style asks for it.
class MenuBarKeyStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Some styles mark a menu bar item only while its menu is open. While
    // the keyboard is in the bar (the bar has the focus), the item it is on
    // is drawn as the open one is, so that the user sees where it is.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem keyboardItem = *item;
                keyboardItem.state |= State_Sunken;
                QProxyStyle::drawControl(element, &keyboardItem, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// F10 on the window does what a lone Alt does; Down on a command item of the
// bar (Load, Run) carries it out, as Enter does, where Qt's bar would only
// open a submenu.
class MenuKeys : public QObject {
public:
    explicit MenuKeys(QMainWindow* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier)
            return false;
        QMenuBar* bar = window_->menuBar();
        if (watched == window_ && key->key() == Qt::Key_F10) {
            ToggleBar(bar);
            return true;
        }
        QAction* item = bar->activeAction();
        if (watched == bar && key->key() == Qt::Key_Down && item && !item->menu()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &enter);
            return true;
        }
        return false;
    }

private:
    void ToggleBar(QMenuBar* bar)
    {
        // The bar watches the window for the Alt key announced and then
        // released with nothing between, and enters (or leaves) its keyboard
        // mode with its first item highlighted. A key event reports the
        // modifier state after its key: Alt pressed alone reads as Alt held.
        if (!bar->isVisible() || !window_->isEnabled())
            return;
        QKeyEvent announce(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &announce);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(window_, &release);
    }

    QMainWindow* window_;
};

// Sets the fixed size again whenever the window system may have framed the
// window anew.
class FixedSize : public QObject {
public:
    FixedSize(QMainWindow* window, QSize outer, QSize client)
        : QObject(window),
          window_(window),
          outer_(outer),
          client_(client)
    {
    }

    void Apply()
    {
        // Until the window system has framed the shown window its frame
        // counts as nothing.
        const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
        const int width = std::max(outer_.width() - frame.width(), client_.width());
        QMenuBar* bar = window_->menuBar();
        const int menuHeight = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
        const int height = std::max(outer_.height() - frame.height(), client_.height() + menuHeight);
        if (window_->centralWidget())
            window_->centralWidget()->setMinimumSize(client_);
        if (window_->minimumSize() != QSize(width, height) || window_->maximumSize() != QSize(width, height))
            window_->setFixedSize(width, height);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Move)
            Apply();
        return false;
    }

private:
    QMainWindow* window_;
    QSize outer_;
    QSize client_;
};

// The structure events that Qt asks the X server for on its windows include
// the notice of their destruction; this filter passes it on and lets Qt
// carry on.
class DestroyedWindowFilter
    : public QObject
    , public QAbstractNativeEventFilter {
public:
    DestroyedWindowFilter(QWidget* window, std::function<void()> destroyed)
        : QObject(window),
          window_(window),
          destroyed_(std::move(destroyed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DestroyedWindowFilter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client.
        if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == window_->internalWinId())
            destroyed_();
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> destroyed_;
};

// Holds a handler until the window's platform window is exposed.
class OnScreenWait : public QObject {
public:
    OnScreenWait(QWidget* window, std::function<void()> handler)
        : QObject(window),
          window_(window),
          handler_(std::move(handler))
    {
        window->installEventFilter(this);
        Watch();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show)
            Watch();
        else if (watched == window_->windowHandle() && event->type() == QEvent::Expose &&
                 window_->windowHandle()->isExposed())
            Run();
        return false;
    }

private:
    void Watch()
    {
        if (QWindow* handle = window_->windowHandle())
            handle->installEventFilter(this);
    }

    void Run()
    {
        // As an event of its own, and once only.
        QTimer::singleShot(0, window_, [window = window_, handler = handler_] { RunHandler(window, handler); });
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    std::function<void()> handler_;
};

class EtchedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -2, -2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        if (title().isEmpty())
            return;
        const QRect text(8, 0, metrics.horizontalAdvance(title()) + 2, metrics.height());
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter, title());
    }
};

QStringList JapaneseFallbacks()
{
    // IPA P Gothic has the metrics of the Windows proportional Gothic; after
    // it any family that this desktop has for Japanese.
    QStringList families{QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")};
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& family : japanese) {
        if (!families.contains(family)) {
            families.append(family);
            break;
        }
    }
    return families;
}

}  // namespace

void SetErrorBoxTitle(const QString& title)
{
    errorBoxTitle = title;
}

void SetErrorBoxHookForTesting(ErrorBoxHook hook)
{
    errorBoxTestHook = std::move(hook);
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    if (errorBoxTestHook) {
        errorBoxTestHook(errorBoxTitle, message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, errorBoxTitle, message, QMessageBox::Ok, parent);
    box.exec();
}

void RunHandler(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(parent, QString::fromStdString(e.what()));
    } catch (...) {
        ShowErrorBox(parent, QStringLiteral("An unknown error ended the command."));
    }
}

void SetFileDialogHookForTesting(FileDialogHook hook)
{
    fileDialogTestHook = std::move(hook);
}

std::optional<std::string> ChooseFile(QFileDialog& dialog)
{
    if (fileDialogTestHook)
        return fileDialogTestHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

void FixWindowSize(QMainWindow* window, QSize outer, QSize client)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    auto* size = new FixedSize(window, outer, client);  // owned by the window
    window->installEventFilter(size);
    size->Apply();
}

void AnswerMenuKeys(QMainWindow* window)
{
    // The style lives as long as the application, past every window.
    static QPointer<QStyle> style;
    if (!style) {
        style = new MenuBarKeyStyle(QApplication::style()->name());
        style->setParent(QCoreApplication::instance());
    }
    QMenuBar* bar = window->menuBar();
    // In the window, as on the desktop this tool was made for, never in a
    // global menu of the desktop.
    bar->setNativeMenuBar(false);
    bar->setStyle(style);
    auto* keys = new MenuKeys(window);  // owned by the window
    window->installEventFilter(keys);
    bar->installEventFilter(keys);
}

QFont WithJapaneseFallback(QFont base, const QString& family, int pixelSize)
{
    base.setFamilies(QStringList{family} + JapaneseFallbacks());
    base.setPixelSize(pixelSize);
    return base;
}

void WatchDestroyedFromOutside(QWidget* window, std::function<void()> destroyed)
{
    new DestroyedWindowFilter(window, std::move(destroyed));  // owned by the window
}

void RunWhenOnScreen(QWidget* window, std::function<void()> handler)
{
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
        QTimer::singleShot(0, window, [window, handler = std::move(handler)] { RunHandler(window, handler); });
        return;
    }
    new OnScreenWait(window, std::move(handler));  // owned by the window until it runs
}

void OpenFolder(QWidget* parent, const QString& folder)
{
    // The freedesktop launcher finds the file manager. It may fail only after
    // it has started (no file manager, no handler for folders): its reason
    // goes to the error box, not only to standard error. The launcher may
    // outlive the window, and the file manager it starts must survive it:
    // the process is owned by no one and deletes itself once it has ended.
    static const QString launcherName = QStringLiteral("xdg-open");
    const QString shown = folder + ": the folder could not be opened: ";
    auto* launcher = new QProcess;
    launcher->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    QObject::connect(launcher, &QProcess::errorOccurred, parent,
                     [parent, launcher, shown](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         launcher->deleteLater();
                         ShowErrorBox(parent, shown + "the desktop's launcher " + launcherName + " is not installed");
                     });
    QObject::connect(
        launcher, &QProcess::finished, parent, [parent, launcher, shown](int status, QProcess::ExitStatus exit) {
            if (exit == QProcess::NormalExit && status == 0)
                return;
            const QString reason = QString::fromLocal8Bit(launcher->readAllStandardError()).trimmed();
            ShowErrorBox(
                parent,
                shown + (reason.isEmpty() ? launcherName + " ended with status " + QString::number(status) : reason));
        });
    launcher->start(launcherName, {folder});
}

QGroupBox* NewGroupBox(const QString& title, QWidget* parent)
{
    return new EtchedGroupBox(title, parent);  // owned by `parent`
}

void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // The style keeps what it has drawn (slider grooves, handles) in the
    // process-wide pixmap cache, keyed by the palette it was drawn with, and
    // every palette set here is a new key. The pixmaps of the former colours
    // could never be used again: without this every run, which turns the
    // window black and back, would leave two sets of them behind.
    QPixmapCache::clear();
}

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QImage ToQImage(const Bitmap& bitmap, QSize most)
{
    const int width = std::min(bitmap.Width(), most.width());
    const int height = std::min(bitmap.Height(), most.height());
    QImage image(width, height, QImage::Format_RGB32);
    const std::vector<TColor>& pixels = bitmap.Pixels();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.Width());
        for (int x = 0; x < width; ++x) {
            const TColor c = pixels[row + static_cast<std::size_t>(x)];
            line[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
    }
    return image;
}
