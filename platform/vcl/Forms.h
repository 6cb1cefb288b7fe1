#pragma once

#include "platform/Exception.h"
#include "platform/vcl/Controls.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FormWidget;
class QAbstractNativeEventFilter;
class QApplication;
class QMenuBar;
class QStyle;
class TMainMenu;

// A top-level window of fixed size with a single border and only a close box
// in its title bar, a main menu above its client area and the controls in
// it. Width and Height are the outer size as the window system reports it,
// frame and menu included; the client area never shrinks below ClientWidth x
// ClientHeight, so that the controls laid out in it stay visible whatever
// frame the window system draws.
//
// The menu bar answers the keyboard: F10, or Alt pressed and released on its
// own, highlights its first item; Left and Right move along the bar, Down or
// Enter opens a submenu or carries out a command, Escape leaves.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    QWidget* ClientWidget() const override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetBounds(int left, int top, int width, int height) override;

    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // Name and Height apply to every control of the form; Color to the labels
    // that do not set their own.
    TFont* Font() { return &font_; }

    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    QMenuBar* MenuBar() const;

    // A file dropped on the window, by its full path; drops are refused
    // while it is not set and while the window is disabled.
    std::function<void(TObject* Sender, const std::string& fileName)> OnDropFile;

    // A disabled form takes no input; enabled again, it gives the keyboard
    // focus back to the control that had it.
    void SetEnabled(bool enabled) override;

    bool Visible() const;
    // True once the window system shows the window on the screen.
    bool OnScreen() const;
    void Show();
    void Close();

protected:
    void ApplyColor() override;

private:
    FormWidget* Window() const;
    int MenuHeight(int windowWidth) const;
    void ApplySize();
    void ToggleMenuBarKeys();

    TFont font_;
    QPointer<QWidget> lastFocus_;     // the control that had the focus last, never the menu bar
    QPointer<QWidget> focusOnEnable_;  // where the focus goes back when the form is enabled
    TMainMenu* menu_ = nullptr;
    QWidget* client_ = nullptr;
    int outerWidth_ = 0;   // as asked for; 0 until set
    int outerHeight_ = 0;
    int clientWidth_ = 0;  // the designed client area
    int clientHeight_ = 0;
};

// The application: the event loop, the main form, the one wrapper around
// every event handler and the standard error box.
class TApplication : public TComponent {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Starts the window system.
    void Initialize();

    // The caption of the error box.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Creates a form owned by the application; the first one is the main form.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        reference = new Form(this);  // owned by the application from here on
        if (!mainForm_)
            mainForm_ = reference;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and handles events until Terminate.
    void Run();
    // Handles every waiting event and returns.
    void ProcessMessages();
    // Waits for the next event and handles it (and any others waiting).
    void HandleMessage();
    // Ends Run; closing the main form calls it.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The standard error box: an error icon, the message, Title as caption.
    void ShowException(const Exception& E);

    // Runs an event handler. The outermost handler of an event is guarded:
    // an Exception it raises is shown with ShowException, EAbort silently,
    // and nothing passes on into Qt's event dispatch. Handlers raised from
    // inside a handler run unguarded, so their errors end the outer one.
    void CallHandler(const std::function<void()>& handler);

    // Runs a Qt event loop (exec, a modal dialog, one pass of processEvents).
    // The handlers it dispatches are guarded each on its own.
    void RunEventLoop(const std::function<void()>& loop);

    // Runs `handler` (guarded) once Run has started handling events and the
    // main form stands on the screen, so that an error box it raises is
    // placed over the window.
    void Queue(std::function<void()> handler);

    // The style of every form's menu bar: the application's own, with the
    // menu bar answering the keyboard.
    QStyle* MenuBarStyle();

    // Receives what the error box would show, in place of the box (for tests).
    using MessageBoxHook = std::function<void(const std::string& caption, const std::string& text)>;
    void SetMessageBoxHookForTesting(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

private:
    friend class TForm;
    // The main form came on the screen: the queued handlers run.
    void MainFormOnScreen();
    // The window system destroyed a window without closing it.
    void WindowDestroyed(unsigned long windowId);

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> qt_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int handlerDepth_ = 0;
    MessageBoxHook messageBoxHook_;
    std::vector<std::function<void()>> waiting_;  // queued before the main form was on the screen
    std::unique_ptr<QStyle> menuBarStyle_;
    std::unique_ptr<QAbstractNativeEventFilter> destroyedWindows_;
};

// The one application object of the process, set while it exists.
extern TApplication* Application;
