// Text drawn as filled glyph outlines, for the face's title and the font preview.
#pragma once
#include "core/text.h"
#include "platform/gdiplus_flat.h"

void DrawPathText(Gdiplus::GpGraphics* graphics, const char* text, const wchar16* fontName,
                  int style, COLORREF color, int alignment, int lineAlignment, float emSize,
                  bool shadow, bool edge, const Gdiplus::Rect* layout);
