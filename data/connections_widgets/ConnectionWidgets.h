#pragma once
// Puts the windows of the connection kinds in place: the login dialog
// becomes the login prompt (ShowLoginPrompt) and every kind's settings
// frame is registered for CreateFrame. The programs call it at start-up;
// calling it again changes nothing.

void InstallConnectionWidgets();
