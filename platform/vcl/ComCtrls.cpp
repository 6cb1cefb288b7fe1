/*
 * Keeps a Qt slider in step with a range object that holds the true limits and position. Range
 * setters and user moves change that object first; Show then copies it to the slider and raises
 * OnChange if the position moved.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/Forms.h"

#include <QSignalBlocker>
#include <QSlider>

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal))
{
    auto* slider = static_cast<QSlider*>(Widget());
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int value) {
        // Only the user's moves arrive here; the class's own updates are blocked.
        if (range_.SetPosition(value))
            Show(true);
    });
    SetFrequency(frequency_);
    SetTickMarks(tickMarks_);
    Show(false);
}

void TTrackBar::SetMin(int value)
{
    Show(range_.SetMin(value));
}

void TTrackBar::SetMax(int value)
{
    Show(range_.SetMax(value));
}

void TTrackBar::SetPosition(int value)
{
    Show(range_.SetPosition(value));
}

void TTrackBar::SetFrequency(int frequency)
{
    frequency_ = frequency;
    static_cast<QSlider*>(Widget())->setTickInterval(frequency);
}

void TTrackBar::SetTickMarks(TTickMark tickMarks)
{
    tickMarks_ = tickMarks;
    QSlider::TickPosition position = QSlider::TicksBelow;
    if (tickMarks == TTickMark::tmTopLeft)
        position = QSlider::TicksAbove;
    else if (tickMarks == TTickMark::tmBoth)
        position = QSlider::TicksBothSides;
    static_cast<QSlider*>(Widget())->setTickPosition(position);
}

void TTrackBar::Show(bool positionMoved)
{
    auto* slider = static_cast<QSlider*>(Widget());
    {
        // Without the blocker, setRange could clamp the slider's old value and emit valueChanged,
        // re-entering the constructor's handler before setValue has run.
        const QSignalBlocker blocker(slider);
        slider->setRange(range_.Min(), range_.Max());
        slider->setValue(range_.Position());
    }
    // Comes last, so a handler that reads or moves this control finds the slider already up to
    // date.
    if (positionMoved && OnChange)
        Application->CallHandler([this] { OnChange(this); });
}
