#pragma once
// Exceptions that a dataset cannot pass to a caller (a grid painting a row,
// a text file saved as its dataset is destroyed) go to the message service:
// an error box in an interactive program, standard error in a batch or
// headless run. The programs call this once at start-up.

void RouteDataSetErrorsToMessages();
