#pragma once
// Whether anybody can see a window: message boxes and the progress dialog
// ask this before they show one, so that no run waits on a box nobody sees.

// Set by the programs for a command-line (batch) run.
void SetBatchRun(bool value);
bool IsBatchRun();

// False during a batch run, without a QGuiApplication, or when the platform
// plugin draws for nobody ("offscreen", "minimal").
bool HasInteractiveDisplay();
