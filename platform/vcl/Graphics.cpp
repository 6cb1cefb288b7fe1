/*
 * Stores font and picture values and reports each set, even of an equal value, through the
 * callback given to BindView.
 */
#include "platform/vcl/Graphics.h"

void TFont::SetName(const std::string& name)
{
    name_ = name;
    if (changed_)
        changed_();
}

void TFont::SetHeight(int height)
{
    height_ = height;
    if (changed_)
        changed_();
}

void TFont::SetColor(TColor color)
{
    color_ = color;
    if (changed_)
        changed_();
}

void TPicture::SetBitmap(const TBitmap& source)
{
    bitmap_.Assign(source);
    if (changed_)
        changed_();
    // Raised last, when the bound control has already been told.
    if (OnChange)
        OnChange(sender_);
}
