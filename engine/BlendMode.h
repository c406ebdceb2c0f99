#pragma once
// How a pasted region is blended into its target.

using BlendMode = unsigned char;
enum : BlendMode { BLEND_NORMAL = 0, BLEND_SEAMLESS = 1, BLEND_ENGRAVE = 2 };
