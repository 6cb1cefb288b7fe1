/*
 * Builds a panel, a picture view and a timer on Qt objects. The picture reaches its widget through
 * a bound callback, while mouse presses and timer ticks come back through
 * Application->CallHandler, so Application must exist before an event with a handler set arrives.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/Widgets.h"

#include <QFrame>
#include <QTimer>

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new QFrame)
{
    auto* frame = static_cast<QFrame*>(Widget());
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    SetColor(clBtnFace);
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

TShiftState ShiftOf(const QMouseEvent& event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers keys = event.modifiers();
    if (keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (keys & Qt::AltModifier)
        shift |= ssAlt;
    if (keys & Qt::ControlModifier)
        shift |= ssCtrl;
    // For a press, buttons() already includes the button going down: a left press with Shift held
    // gives ssShift | ssLeft, 1 + 8 = 9.
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

}  // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new ImageWidget)
{
    auto* view = static_cast<ImageWidget*>(Widget());
    picture_.BindView(this, [this, view] { view->SetImage(ToQImage(picture_.Bitmap())); });
    view->mousePressed = [this](QMouseEvent* event) {
        const QPoint at = event->position().toPoint();
        const TMouseButton button = ButtonOf(event->button());
        const TShiftState shift = ShiftOf(*event);
        if (OnMouseDown)
            Application->CallHandler([&] { OnMouseDown(this, button, shift, at.x(), at.y()); });
    };
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(std::make_unique<QTimer>())
{
    // A precise timer never fires a tick early; a coarse one may, by up to 5%.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (OnTimer)
            Application->CallHandler([this] { OnTimer(this); });
    });
    Update();
}

// Defined here because unique_ptr needs the complete QTimer to delete it, and the header only
// forward-declares that class.
TTimer::~TTimer() = default;

void TTimer::SetInterval(int interval)
{
    interval_ = interval;
    Update();
}

void TTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Update();
}

void TTimer::Update()
{
    // Starting a running timer restarts it, so each call begins a full new wait. An interval of 0
    // or less stops the ticks while Enabled() stays true; Qt would fire a 0 timer on every pass of
    // the event loop.
    if (enabled_ && interval_ > 0)
        timer_->start(interval_);
    else
        timer_->stop();
}
