#include "FieldLayout.h"

#include <cstdlib>

TFieldLayout ComputeFieldLayout(int fontPoints, int fontPixels, int width, int height)
{
    // Integer divisions truncate toward zero, so a font too large for the
    // control gives negative or overlapping positions, used as they are.
    TFieldLayout layout;
    layout.Size = 3 * std::abs(fontPoints);
    layout.Gap = layout.Size / 9;
    layout.Height = std::abs(fontPixels) + 2;
    layout.Top = (height - layout.Height - 4) / 2 + 1;
    layout.Left = (width - 4 * layout.Size - 3 * layout.Gap - 4) / 2;
    return layout;
}
