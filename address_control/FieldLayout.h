#pragma once
// Where the four octet fields of an address control go, and where the dots
// between them are drawn.

#include <array>

struct TFieldLayout {
    int Size = 0;    // width of each field
    int Gap = 0;     // space between two fields
    int Height = 0;  // height of each field
    int Top = 0;     // top of every field, in client coordinates
    int Left = 0;    // left edge of field 0, in client coordinates; may be negative

    int FieldLeft(int field) const { return Left + field * (Size + Gap); }
    // Left edge of the dot after field 0, 1 or 2, relative to the painted rectangle.
    int DotLeft(int dot) const { return Left + Size + dot * (Size + Gap); }
};

// fontPoints and fontPixels are the font's size in points and its height in
// pixels; their signs are ignored. width and height are the control's outer
// size, border included.
TFieldLayout ComputeFieldLayout(int fontPoints, int fontPixels, int width, int height);
