#include "app/OnScreenWait.h"

#include "app/HandlerGuard.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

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

}  // namespace

void RunWhenOnScreen(QWidget* window, std::function<void()> handler)
{
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
        QTimer::singleShot(0, window, [window, handler = std::move(handler)] { RunHandler(window, handler); });
        return;
    }
    new OnScreenWait(window, std::move(handler));  // owned by the window until it runs
}
