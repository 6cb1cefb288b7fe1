#include "app/DestroyWatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <xcb/xproto.h>

#include <utility>

namespace {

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

}  // namespace

void WatchDestroyedFromOutside(QWidget* window, std::function<void()> destroyed)
{
    new DestroyedWindowFilter(window, std::move(destroyed));  // owned by the window
}
