#pragma once
// "Set Variables": the question a program asks before it runs a report
// whose variables are prompted. The input form installs the handler; the
// designer's preview calls PromptReportVariables when any variable of the
// report has Prompt set, and ends the action when it answers false.

#include <functional>

class TLumariReport;

// Shows the report's designed input form or its variable grid and writes
// the values back on OK; true on OK.
using TVariablesPromptHandler = std::function<bool(TLumariReport* report)>;
void SetVariablesPromptHandler(TVariablesPromptHandler handler);

// The installed handler's answer; without a handler the variables keep
// their values and the run goes on (true).
bool PromptReportVariables(TLumariReport* report);
