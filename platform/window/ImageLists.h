#pragma once
// Image lists: images of one size kept together and drawn by index, with an
// optional mask per image (the common control of the same name).
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;

HIMAGELIST ImageList_Create(int Width, int Height, UINT Flags, int Initial, int Grow);
BOOL ImageList_Destroy(HIMAGELIST List);
int ImageList_GetImageCount(HIMAGELIST List);
// Changes the image size; the list is emptied.
BOOL ImageList_SetIconSize(HIMAGELIST List, int Width, int Height);
BOOL ImageList_GetIconSize(HIMAGELIST List, int* Width, int* Height);
// Adds the images of a bitmap (as many as its width holds) with a mask whose
// white pixels are transparent (nullptr: no mask). The index of the first
// image added, or -1.
int ImageList_Add(HIMAGELIST List, HBITMAP Image, HBITMAP Mask);
BOOL ImageList_Replace(HIMAGELIST List, int Index, HBITMAP Image, HBITMAP Mask);
// Index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST List, int Index);
COLORREF ImageList_SetBkColor(HIMAGELIST List, COLORREF Color);
COLORREF ImageList_GetBkColor(HIMAGELIST List);
// Draws an image at (X, Y) (Width and Height 0: its own size). Masked pixels
// get Background, or stay as they were with CLR_NONE (CLR_DEFAULT: the
// list's background); ILD_MASK draws the mask itself.
BOOL ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int Width, int Height, COLORREF Background,
                      COLORREF Foreground, UINT Style);
