#pragma once

#include "platform/vcl/Controls.h"

#include <memory>

class QTimer;

// A raised panel that holds other controls.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
};

// Shows a picture unscaled from its top-left corner, clipped to the control.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);

    TPicture* Picture() { return &picture_; }

    // Raised for a press of any mouse button; X and Y are in the control's
    // client coordinates.
    TMouseEvent OnMouseDown;

private:
    TPicture picture_;
};

// Raises OnTimer every Interval milliseconds while enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int interval);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    void Update();

    std::unique_ptr<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};
