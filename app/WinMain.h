#pragma once

namespace brelunt {

class AppPaths;
class UserInterface;

// The program's run: the data module, then the main form, which does the whole job. An exception
// that reaches here is shown in the standard error box. The result, the exit code, is 0, or 128 + the
// signal when a termination signal ended the run (TerminationSignal).
int WinMain(UserInterface& ui, const AppPaths& paths);

}  // namespace brelunt
