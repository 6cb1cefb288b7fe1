#include "platform/vcl/Forms.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Widgets.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>

#include <xcb/xproto.h>

#include <algorithm>
#include <utility>

TApplication* Application = nullptr;

namespace {

constexpr Qt::WindowFlags FixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The application's style, except that the menu bar takes the keyboard: a
// lone Alt enters it, the arrow keys move in it, Enter and Down open or
// carry out the highlighted item. Qt's menu bar does all of that itself once
// its style asks for it.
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

// Qt's menu bar opens a submenu on Down but does nothing for a command
// item there (Load, Run); Down carries it out, as Enter does.
class DownCarriesOutCommands : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QMenuBar*>(watched);
        if (!bar || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        QAction* item = bar->activeAction();
        if (key->key() != Qt::Key_Down || key->modifiers() != Qt::NoModifier || !item || item->menu())
            return false;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &enter);
        return true;
    }
};

// On X11 another client may destroy a window outright (a window manager
// giving up on it, a session ending, `xdotool windowclose`): the window then
// vanishes without the close request that Qt turns into a close event. The
// structure events that Qt asks for on its windows include the notice of
// their destruction; this filter passes it on and lets Qt carry on.
class DestroyedWindowFilter : public QAbstractNativeEventFilter {
public:
    explicit DestroyedWindowFilter(std::function<void(unsigned long windowId)> destroyed)
        : destroyed_(std::move(destroyed))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client.
        if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY)
            destroyed_(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
        return false;
    }

private:
    std::function<void(unsigned long windowId)> destroyed_;
};

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new FormWidget)
{
    FormWidget* window = Window();
    window->setWindowFlags(FixedWindowFlags);
    client_ = new QWidget;  // the window owns it from here on
    window->setCentralWidget(client_);
    window->closing = [this] {
        if (Application && Application->MainForm() == this)
            Application->Terminate();
    };
    window->frameMayHaveChanged = [this] { ApplySize(); };
    window->menuKeyPressed = [this] { ToggleMenuBarKeys(); };
    window->cameOnScreen = [this] {
        if (Application && Application->MainForm() == this)
            Application->MainFormOnScreen();
    };
    // The control that had the focus last, so that it gets it back when the
    // form is enabled again: disabling the window takes the focus from it,
    // and the menu bar borrows it while the keyboard is in the menus.
    QObject::connect(qApp, &QApplication::focusChanged, window, [this, window](QWidget*, QWidget* now) {
        if (now && now != window && now->window() == window && !qobject_cast<QMenuBar*>(now))
            lastFocus_ = now;
    });
    window->setAcceptDrops(true);
    window->fileDropped = [this](const QString& path) {
        if (OnDropFile)
            Application->CallHandler([this, name = QFile::encodeName(path).toStdString()] { OnDropFile(this, name); });
    };
    font_.BindView([this] {
        FormWidget* w = Window();
        w->setFont(ToQFont(font_, w->font()));
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, ToQColor(font_.Color()));
        w->setPalette(palette);
        ApplySize();
    });
    SetColor(clBtnFace);
    ApplySize();
}

TForm::~TForm()
{
    // The controls go first, while the window that holds their widgets stands.
    DestroyComponents();
}

FormWidget* TForm::Window() const
{
    return static_cast<FormWidget*>(Widget());
}

QWidget* TForm::ClientWidget() const
{
    return client_;
}

std::string TForm::Caption() const
{
    return FromQString(Window()->windowTitle());
}

void TForm::SetCaption(const std::string& caption)
{
    Window()->setWindowTitle(ToQString(caption));
}

int TForm::Left() const
{
    return Window()->frameGeometry().x();
}

int TForm::Top() const
{
    return Window()->frameGeometry().y();
}

int TForm::Width() const
{
    return Window()->frameGeometry().width();
}

int TForm::Height() const
{
    return Window()->frameGeometry().height();
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // Moving only when asked to leaves the placement to the window system.
    if (left != Left() || top != Top())
        Window()->move(left, top);
    outerWidth_ = width;
    outerHeight_ = height;
    ApplySize();
}

int TForm::ClientWidth() const
{
    return Window()->width();
}

int TForm::ClientHeight() const
{
    return Window()->height() - MenuHeight(Window()->width());
}

void TForm::SetClientWidth(int width)
{
    clientWidth_ = width;
    ApplySize();
}

void TForm::SetClientHeight(int height)
{
    clientHeight_ = height;
    ApplySize();
}

void TForm::SetMenu(TMainMenu* menu)
{
    menu_ = menu;
    if (menu) {
        QMenuBar* bar = Window()->menuBar();
        // In the window, as on the desktop this tool was made for, never in a
        // global menu of the desktop.
        bar->setNativeMenuBar(false);
        if (Application)
            bar->setStyle(Application->MenuBarStyle());
        bar->installEventFilter(new DownCarriesOutCommands(bar));  // owned by the bar
        menu->AttachTo(bar);
    }
    ApplySize();
}

QMenuBar* TForm::MenuBar() const
{
    return menu_ ? Window()->menuBar() : nullptr;
}

int TForm::MenuHeight(int windowWidth) const
{
    QMenuBar* bar = MenuBar();
    if (!bar)
        return 0;
    const int height = bar->heightForWidth(windowWidth);
    return height > 0 ? height : bar->sizeHint().height();
}

void TForm::ApplySize()
{
    FormWidget* window = Window();
    // The frame is known once the window system has framed the shown window;
    // until then it counts as nothing.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const int width = std::max(outerWidth_ - frame.width(), clientWidth_);
    const int height = std::max(outerHeight_ - frame.height(), clientHeight_ + MenuHeight(width));
    client_->setMinimumSize(clientWidth_, clientHeight_);
    if (window->minimumSize() != QSize(width, height) || window->maximumSize() != QSize(width, height))
        window->setFixedSize(width, height);
}

void TForm::ApplyColor()
{
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(Color()));
    client_->setPalette(palette);
    client_->setAutoFillBackground(true);
}

void TForm::ToggleMenuBarKeys()
{
    // F10 does what a lone Alt does: the menu bar watches the window for the
    // Alt key announced and then released with nothing between, and enters
    // (or leaves) its keyboard mode with its first item highlighted.
    QMenuBar* bar = MenuBar();
    if (!bar || !bar->isVisible() || !Window()->isEnabled())
        return;
    // A key event reports the modifier state after its key: Alt pressed
    // with no modifier held reads as Alt held.
    QKeyEvent announce(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(Window(), &announce);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(Window(), &release);
}

void TForm::SetEnabled(bool enabled)
{
    FormWidget* window = Window();
    if (!enabled && window->isEnabled())
        focusOnEnable_ = lastFocus_;
    TWinControl::SetEnabled(enabled);
    if (enabled && focusOnEnable_) {
        if (focusOnEnable_->window() == window && focusOnEnable_->isEnabled())
            focusOnEnable_->setFocus(Qt::OtherFocusReason);
        focusOnEnable_ = nullptr;
    }
}

bool TForm::Visible() const
{
    return Window()->isVisible();
}

bool TForm::OnScreen() const
{
    const QWindow* window = Window()->windowHandle();
    return window && window->isExposed();
}

void TForm::Show()
{
    const std::vector<QWidget*> chain = FocusChain();
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    Window()->show();
}

void TForm::Close()
{
    Window()->close();
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), argc_(argc), argv_(argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    // The forms go while the window system still runs, and before the style
    // of their menu bars.
    DestroyComponents();
    menuBarStyle_.reset();
    if (destroyedWindows_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(destroyedWindows_.get());
    destroyedWindows_.reset();
    qt_.reset();
    Application = nullptr;
}

void TApplication::Initialize()
{
    if (!QApplication::instance())
        qt_ = std::make_unique<QApplication>(argc_, argv_);
    // The program ends with its main form, not with its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!destroyedWindows_) {
        destroyedWindows_ = std::make_unique<DestroyedWindowFilter>([this](unsigned long id) { WindowDestroyed(id); });
        QCoreApplication::instance()->installNativeEventFilter(destroyedWindows_.get());
    }
}

QStyle* TApplication::MenuBarStyle()
{
    if (!menuBarStyle_)
        menuBarStyle_ = std::make_unique<MenuBarKeyStyle>(QApplication::style()->name());
    return menuBarStyle_.get();
}

void TApplication::WindowDestroyed(unsigned long windowId)
{
    // The main window gone is the main window closed: the program ends, a
    // run in progress stops between two frames.
    if (mainForm_ && mainForm_->Widget()->internalWinId() == windowId)
        Terminate();
}

void TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return;
    mainForm_->Show();
    RunEventLoop([] { QApplication::exec(); });
}

void TApplication::ProcessMessages()
{
    RunEventLoop([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void TApplication::HandleMessage()
{
    RunEventLoop([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}

void TApplication::RunEventLoop(const std::function<void()>& loop)
{
    // Handlers that the loop dispatches start events of their own: each is
    // guarded again.
    const int outerDepth = std::exchange(handlerDepth_, 0);
    struct Restore {
        int& depth;
        int outer;
        ~Restore() { depth = outer; }
    } restore{handlerDepth_, outerDepth};
    loop();
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Leaves exec() as soon as control gets back to it, and wakes a
    // HandleMessage that waits.
    QCoreApplication::exit(0);
}

void TApplication::ShowException(const Exception& E)
{
    if (messageBoxHook_) {
        messageBoxHook_(title_, E.what());
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(E.what()), QMessageBox::Ok,
                    mainForm_ ? mainForm_->Widget() : nullptr);
    RunEventLoop([&box] { box.exec(); });
}

void TApplication::CallHandler(const std::function<void()>& handler)
{
    if (handlerDepth_ > 0) {
        handler();
        return;
    }
    ++handlerDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{handlerDepth_};
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowException(Exception(e.what()));
    } catch (...) {
        ShowException(Exception("An unknown error ended the command."));
    }
}

void TApplication::Queue(std::function<void()> handler)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [this, handler = std::move(handler)] {
        // Before the window system has placed the main form, an error box
        // would have nothing to stand over: the handler waits for it.
        if (mainForm_ && mainForm_->Visible() && !mainForm_->OnScreen()) {
            waiting_.push_back(handler);
            return;
        }
        CallHandler(handler);
    });
}

void TApplication::MainFormOnScreen()
{
    // One at a time, in order, each as an event of its own.
    for (std::function<void()>& handler : std::exchange(waiting_, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), [this, handler = std::move(handler)] { CallHandler(handler); });
}
