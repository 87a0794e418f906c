#pragma once
// Registers every connection kind of the system, in the order the dataset
// dialog lists them. Both programs and the batch export call it at start.

// Registers the kinds this build has; calling it again changes nothing.
void RegisterConnections();
// Whether the BDE engine can be used; it is not part of this system.
bool IsBDEAvailable();
