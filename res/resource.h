#pragma once
// Varnelo's own resource and command numbers; the standard ones are the framework's.

#include "AfxRes.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_IMAGETYPE = 129;

constexpr UINT ID_SELECTOR_RECTANGLE = 32772;
constexpr UINT ID_SELECTOR_POLYGON = 32774;
constexpr UINT ID_SELECTOR_FREE = 32775;
constexpr UINT ID_PREVIEW_ENABLE = 32779;
constexpr UINT ID_PREVIEW_DISABLE = 32780;
constexpr UINT ID_MODE_NORMAL = 32781;
constexpr UINT ID_MODE_SEAMLESS = 32782;
constexpr UINT ID_MODE_ENGRAVE = 32784;
