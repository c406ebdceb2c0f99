#pragma once
// Codes of the drawing layer, with the values and meaning they have in GDI.

#include "WinTypes.h"

enum : int { PS_SOLID = 0, PS_DOT = 2 };            // pen styles
enum : int { R2_XORPEN = 7, R2_COPYPEN = 13 };       // raster operations of pens
enum : int { TRANSPARENT = 1, OPAQUE = 2 };          // background modes
enum : int { WHITE_BRUSH = 0, NULL_BRUSH = 5 };      // stock brushes
enum : int { NULLREGION = 1, SIMPLEREGION = 2 };     // what a clip box leaves to draw on
constexpr DWORD SRCCOPY = 0x00CC0020;                // block copy
// What GetPixel and SetPixel answer for a pixel that does not exist; no
// colour has this value, so a reader can tell a miss from black.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
