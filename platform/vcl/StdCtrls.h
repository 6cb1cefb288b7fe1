#pragma once

#include "platform/vcl/Controls.h"

#include <string>

// A line of text. It sizes itself to its text whenever the caption or the
// font changes; a right-aligned label keeps its right edge and grows to the
// left. An empty caption measures as one space.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // The label's font; only its colour is the label's own, the rest comes
    // from the form.
    TFont* Font() { return &font_; }

private:
    void AdjustBounds();
    void ApplyFontColor();

    std::string caption_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSize_ = true;
    TFont font_;
};

// A framed box with an optional caption on its top edge.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
};
