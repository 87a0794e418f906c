#pragma once
// The border styles of forms, shared by the headless form model and the
// program's own windows.

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
